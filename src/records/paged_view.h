#pragma once
// One mechanism behind every grid that shows the platform's records twenty at a time: the
// number, funds and blacklist pages, the recharge records window and (later) the docking list.
// A view is described by a small PagedViewLayout; the paging, the reply split, the grid fill and
// the button states are the same for all of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/api_call.h"

namespace sms::ui {
class FormCatalogue;
class GridFiller;
}  // namespace sms::ui

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::records {

using sms::session::WorkflowContext;

using sms::ui::FormCatalogue;
using sms::ui::GridFiller;

using sms::protocol::ApiEnvelope;
using sms::protocol::BodyMode;
using sms::script::JsonDocument;

// Records per page; the platform is always asked for this many.
inline constexpr const char* kPageSize = "20";

// A paged reply: a header "<anything>,<page count>" before the first "[", then the JSON array
// of the page's rows.
struct PagedReply {
  // False when the reply is no paged reply at all (no reply, an error text, no array part, a
  // header with fewer than two items): such a reply changes nothing on the screen.
  bool usable = false;
  int pageCount = 0;
  // From the first "[" to the end. Taking it from the first bracket (not after the header text
  // found again later) keeps a row whose text repeats the header, e.g. "57,3" in a remark, intact.
  std::string arrayText;
};
PagedReply SplitPagedReply(std::string_view reply);

// The text of a member of element `index` of a reply array; empty when absent.
std::string ElementField(const JsonDocument& rows, int index, std::string_view field);

// What tells one paged view from another.
struct PagedViewLayout {
  std::string window;
  std::string grid;
  std::string previous;
  std::string next;
  std::string act;
  BodyMode mode = BodyMode::WholeTextEscape;
  // True: every request runs on a worker of its own; false: on the window thread.
  bool onWorker = false;
  // Adds the view's filter fields after curPage and sizes, read from the window at the moment
  // the request is made.
  std::function<void(const FormCatalogue&, ApiEnvelope&)> filters;
  // Texts of columns 1 on for element `index` (column 0 is the row number).
  std::function<std::vector<std::string>(const JsonDocument&, int index)> columns;
  // Optional: the tick-box cells of the row of element `index` (grid row index + 1), for grids
  // with tick-box columns.
  std::function<void(GridFiller&, const JsonDocument&, int index)> ticks;
};

class PagedView : public std::enable_shared_from_this<PagedView> {
 public:
  static std::shared_ptr<PagedView> Create(WorkflowContext& context, PagedViewLayout layout);
  PagedView(const PagedView&) = delete;
  PagedView& operator=(const PagedView&) = delete;

  const PagedViewLayout& Layout() const { return layout_; }

  // The query (and refresh) button: page 1.
  void Query();
  // "下一页": the page after the current one, never beyond the last known page.
  void Next();
  // "上一页": the page before the current one; page 1 when the current page lies beyond the
  // known count.
  void Previous();
  // The current page again, kept within 1 and the known count (the docking page's "刷新").
  void Reload();

  // The page last requested, and the count of the last reply that had a header.
  int CurrentPage() const;
  int PageCount() const;

 private:
  PagedView(WorkflowContext& context, PagedViewLayout layout);
  void Request(int page);
  void Apply(const std::string& reply, int page, std::uint64_t ticket);
  bool Stale(std::uint64_t ticket) const;

  WorkflowContext& context_;
  const PagedViewLayout layout_;

  mutable std::mutex lock_;
  int current_ = 0;
  int count_ = 0;
  // The page the grid shows: where the current page returns to after a failed reply, so the
  // next press continues from what the user sees.
  int shown_ = 0;
  // Each request takes the next ticket; only the reply to the latest one is shown, so an older
  // request answered late never overwrites a newer page.
  std::uint64_t latest_ = 0;
  // Fills by workers go one at a time: a reply that passed its check is written out whole
  // before the next one starts, and the latest reply is always written last.
  std::mutex fill_;
};

// Attaches the query, previous and next buttons of a view.
void AttachPagedView(WorkflowContext& context, const std::shared_ptr<PagedView>& view,
                     std::string_view queryButton);

}  // namespace sms::records
