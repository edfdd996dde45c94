#pragma once
// Queries that an accepted login starts in the background. They belong to later pages (the
// recharge remark of the funds page, the region lists of the number pages), so those pages
// register them here and the login only starts what is registered.
#include <functional>

struct PostLoginHooks {
  std::function<void()> rechargeRemark;  // NewRechargeRandomID
  std::function<void()> regionList;      // PagCity
};

// Registration replaces an earlier one; an empty function unregisters.
void SetRechargeRemarkQuery(std::function<void()> query);
void SetRegionListQuery(std::function<void()> query);
PostLoginHooks CurrentPostLoginHooks();
