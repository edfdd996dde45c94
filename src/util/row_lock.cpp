#include "util/row_lock.h"

namespace sms::util {

void RowLock::Enter() {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return;
  }
  released_.wait(lock, [this] { return depth_ == 0; });
  owner_ = self;
  depth_ = 1;
}

void RowLock::Leave() {
  std::unique_lock lock(mutex_);
  // A Leave without a matching Enter on this thread is ignored: misuse must not hand the
  // lock to two threads at once.
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    lock.unlock();
    released_.notify_one();
  }
}

bool RowLock::TryEnter() {
  const auto self = std::this_thread::get_id();
  std::lock_guard lock(mutex_);
  if (depth_ > 0 && owner_ != self) return false;
  owner_ = self;
  ++depth_;
  return true;
}

RowLock& RowLock::Instance() {
  // Never destroyed: detached workers may still take it while the process shuts down.
  static RowLock* instance = new RowLock;
  return *instance;
}

}  // namespace sms::util
