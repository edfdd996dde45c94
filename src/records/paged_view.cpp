#include "records/paged_view.h"

#include <climits>
#include <utility>

#include "script/json_document.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/grid_setup.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::ui;

using namespace sms::session;

namespace sms::records {

namespace {

// The leading decimal digits of a text as a number, 0 when there are none; a count too large
// for an int stops at INT_MAX instead of wrapping.
int LeadingCount(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

}  // namespace

PagedReply SplitPagedReply(std::string_view reply) {
  PagedReply result;
  const std::size_t bracket = reply.find('[');
  // Without an array part the reply is an error text or nothing; a comma inside an error
  // message must not pass for a header and wipe the page the user is looking at.
  if (bracket == std::string_view::npos) return result;
  const std::string_view header = reply.substr(0, bracket);
  const std::size_t comma = header.find(',');
  if (comma == std::string_view::npos) return result;
  std::string_view second = header.substr(comma + 1);
  second = second.substr(0, second.find(','));
  result.usable = true;
  result.pageCount = LeadingCount(second);
  result.arrayText = std::string(reply.substr(bracket));
  return result;
}

std::string ElementField(const JsonDocument& rows, int index, std::string_view field) {
  std::string path = "[" + std::to_string(index) + "]['";
  path += field;
  path += "']";
  return rows.GetText(path);
}

std::shared_ptr<PagedView> PagedView::Create(WorkflowContext& context, PagedViewLayout layout) {
  return std::shared_ptr<PagedView>(new PagedView(context, std::move(layout)));
}

PagedView::PagedView(WorkflowContext& context, PagedViewLayout layout)
    : context_(context), layout_(std::move(layout)) {}

int PagedView::CurrentPage() const {
  std::lock_guard<std::mutex> hold(lock_);
  return current_;
}

int PagedView::PageCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

void PagedView::Query() {
  Request(1);
}

void PagedView::Next() {
  int page;
  {
    std::lock_guard<std::mutex> hold(lock_);
    page = (count_ > 0 && current_ >= count_) ? count_ : current_ + 1;
  }
  Request(page);
}

void PagedView::Previous() {
  int page;
  {
    std::lock_guard<std::mutex> hold(lock_);
    page = (count_ > 0 && current_ <= count_) ? current_ - 1 : 1;
  }
  Request(page);
}

void PagedView::Reload() {
  int page;
  {
    std::lock_guard<std::mutex> hold(lock_);
    page = current_ <= 0 ? 1 : current_;
    if (count_ > 0 && page > count_) page = count_;
  }
  Request(page);
}

bool PagedView::Stale(std::uint64_t ticket) const {
  std::lock_guard<std::mutex> hold(lock_);
  return ticket != latest_;
}

void PagedView::Request(int page) {
  std::uint64_t ticket;
  {
    std::lock_guard<std::mutex> hold(lock_);
    current_ = page;
    ticket = ++latest_;
  }
  FormCatalogue& model = context_.model;
  auto envelope = std::make_shared<ApiEnvelope>(SessionEnvelope(layout_.act));
  envelope->Set("curPage", std::to_string(page)).Set("sizes", kPageSize);
  if (layout_.filters) layout_.filters(model, *envelope);

  if (!layout_.onWorker) {
    Apply(CallPlatform(model, *envelope, layout_.mode), page, ticket);
    return;
  }
  std::shared_ptr<PagedView> self = shared_from_this();
  context_.Spawn([self, envelope, page, ticket] {
    self->Apply(ApiCall(*envelope, self->layout_.mode), page, ticket);
  });
}

void PagedView::Apply(const std::string& reply, int page, std::uint64_t ticket) {
  const PagedReply split = SplitPagedReply(reply);
  // Workers fill one at a time. The window thread never takes this lock: while it fills it
  // yields to input, and a press handled there may start a newer fill of the same grid.
  std::unique_lock<std::mutex> filling(fill_, std::defer_lock);
  if (layout_.onWorker) filling.lock();
  int count;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (ticket != latest_) return;
    if (!split.usable) {
      current_ = shown_;
      return;
    }
    count_ = split.pageCount;
    shown_ = page;
    count = count_;
  }

  FormCatalogue& model = context_.model;
  JsonDocument rows;
  const int n = rows.Parse(split.arrayText) ? rows.Count("") : 0;
  {
    GridFiller fill(model, layout_.window, layout_.grid, n);
    for (int i = 0; i < n; ++i) {
      // A newer request took over the grid (a press handled while this fill yielded): leave
      // the rest to it.
      if (Stale(ticket)) return;
      std::vector<std::string> texts{std::to_string(i + 1)};
      if (layout_.columns) {
        std::vector<std::string> rest = layout_.columns(rows, i);
        texts.insert(texts.end(), std::make_move_iterator(rest.begin()),
                     std::make_move_iterator(rest.end()));
      }
      fill.WriteRow(i + 1, texts);
      if (layout_.ticks) layout_.ticks(fill, rows, i);
    }
  }
  if (Stale(ticket)) return;
  model.SetEnabled(layout_.window, layout_.previous, page > 1);
  model.SetEnabled(layout_.window, layout_.next, page < count);
}

void AttachPagedView(WorkflowContext& context, const std::shared_ptr<PagedView>& view,
                     std::string_view queryButton) {
  const PagedViewLayout& layout = view->Layout();
  context.On(layout.window, queryButton, EventKind::Click, [view] { view->Query(); });
  context.On(layout.window, layout.previous, EventKind::Click, [view] { view->Previous(); });
  context.On(layout.window, layout.next, EventKind::Click, [view] { view->Next(); });
}

}  // namespace sms::records
