#pragma once
// The record pages: numbers, funds, blacklist and recharges page by page, and the statistics.
class WorkflowContext;

namespace sms::records {

void InstallRecords(WorkflowContext& context);

}  // namespace sms::records
