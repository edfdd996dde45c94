#pragma once
// The record pages: numbers, funds, blacklist and recharges page by page, and the statistics.
namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::records {

using sms::session::WorkflowContext;

void InstallRecords(WorkflowContext& context);

}  // namespace sms::records
