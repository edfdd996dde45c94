#pragma once
// The province and city boxes of both number pages: the platform's region table (PagCity) is
// loaded once a user has logged in and again from either page's refresh picture; picking a
// province lists its cities.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::receive {

using sms::session::WorkflowContext;

void InstallRegionLists(WorkflowContext& context);

}  // namespace sms::receive
