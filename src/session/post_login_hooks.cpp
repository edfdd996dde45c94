/*
 * Holds the post-login queries under one lock; each setter replaces one hook, and the reader
 * returns a copy to run outside the lock.
 */
#include "session/post_login_hooks.h"

#include <mutex>

namespace {
std::mutex hooksLock;
PostLoginHooks hooks;
}  // namespace

void SetRechargeRemarkQuery(std::function<void()> query) {
  std::lock_guard<std::mutex> hold(hooksLock);
  hooks.rechargeRemark = std::move(query);
}

void SetRegionListQuery(std::function<void()> query) {
  std::lock_guard<std::mutex> hold(hooksLock);
  hooks.regionList = std::move(query);
}

PostLoginHooks CurrentPostLoginHooks() {
  std::lock_guard<std::mutex> hold(hooksLock);
  return hooks;
}
