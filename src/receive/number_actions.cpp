#include "receive/number_actions.h"

#include <memory>
#include <string>
#include <vector>

#include "protocol/api_call.h"
#include "receive/blacklist_window.h"
#include "receive/number_rows.h"
#include "session/requests.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

using namespace sms::session;

namespace sms::receive {
namespace {

constexpr const char* kSmsBox = "编辑框4";
constexpr const char* kTempSendButton = "超级按钮_刷新对接14";

// The buttons under each list; an empty name where the page has no such button.
struct ActionButtons {
  const char* copyPhone;
  const char* copyCode;
  const char* copySms;
  const char* release;
  const char* blacklist;
  const char* clear;
};
constexpr ActionButtons kReceiveButtons{"超级按钮_刷新对接8",  "超级按钮_刷新对接9",
                                        "超级按钮_刷新对接10", "超级按钮_刷新对接11",
                                        "超级按钮_刷新对接13", "超级按钮_刷新对接12"};
constexpr ActionButtons kSendButtons{
    "超级按钮_刷新对接26", "", "", "超级按钮_刷新对接23", "超级按钮_刷新对接21",
    "超级按钮_刷新对接22"};

class NumberActions : public std::enable_shared_from_this<NumberActions> {
 public:
  explicit NumberActions(WorkflowContext& context) : c_(context), model_(context.model) {}

  // Common start of every single-row action: the current row, or the hint and -1.
  int CurrentRowOrHint(const NumberPage& page) {
    const int row = model_.CurrentRow(kMain, page.numbers);
    if (row < 0) model_.SetCaption(kMain, page.hintLabel, "提示:未选中行！");
    return row;
  }

  void CopyCell(const NumberPage& page, int col, const std::string& what) {
    const int row = CurrentRowOrHint(page);
    if (row < 0) return;
    const std::vector<std::string> cells = model_.RowCells(kMain, page.numbers, row);
    model_.SetClipboardText(Cell(cells, col));
    model_.SetCaption(kMain, page.hintLabel,
                      "提示:手机号[" + Cell(cells, kColPhone) + "]" + what + "已复制！");
  }

  void CopyAllPhones() {
    std::string text;
    model_.VisitList(kMain, kReceivePage.numbers, [&](const ListData& list) {
      for (const ListRow& row : list.rows) text += row.Cell(kColPhone) + "\r\n";
    });
    if (text.empty()) return;  // an empty list copies nothing and says nothing
    model_.SetClipboardText(text);
    Tell(model_, text + "\r\n\r\n手机号已复制!");
  }

  // Release and one-click blacklist: ask, send with the row's Phone_ID, and on success remove
  // that number's row.
  void Remove(const NumberPage& page, bool blacklist) {
    if (CurrentRowOrHint(page) < 0) return;
    const char* question = blacklist ? "确定加黑选择手机号?" : "确定释放选择手机号?";
    if (!model_.MessageBox(question, "提示", MessageIcon::Question, MessageButtons::OkCancel)) {
      return;
    }
    // Read after the question: the current row stays with its row while pollers and take
    // workers change the list around it, a bare position would not.
    const int row = model_.CurrentRow(kMain, page.numbers);
    if (row < 0) return;
    const std::string phoneId = model_.CellText(kMain, page.numbers, row, kColPhoneId);
    ApiEnvelope envelope = SessionEnvelope(blacklist ? "PhoneBlack" : "PhoneRel");
    envelope.Set("Phone_ID", phoneId);
    if (blacklist) envelope.Set("Black_Remark", kOneClickRemark);
    const std::string reply = CallPlatform(model_, envelope, BodyMode::WholeTextEscape);
    if (ReplyStatus(reply) != "1") {
      TellReply(model_, reply);
      return;
    }
    model_.SetCaption(kMain, page.hintLabel, blacklist ? "提示:加黑成功" : "提示:释放成功");
    // The row of the number the platform just let go; its poller finds it gone next round.
    DeleteNumberRow(model_, page, phoneId);
  }

  void Clear(const NumberPage& page) {
    model_.WithList(kMain, page.numbers, [&](ListData& list) {
      for (int row = list.RowCount() - 1; row >= 0; --row) {
        if (ClearedByRule(page.list, list.rows[static_cast<std::size_t>(row)].Cell(kColStatus))) {
          list.Delete(row);
        }
      }
    });
  }

  void ReceiveRowChanged() {
    const int row = model_.CurrentRow(kMain, kReceivePage.numbers);
    if (row < 0) return;
    const std::vector<std::string> cells = model_.RowCells(kMain, kReceivePage.numbers, row);
    std::string shown = "[";
    shown.append(Cell(cells, kColPort)).append("]").append(Cell(cells, kColPhone));
    shown.append("短信:").append(Cell(cells, kColSms));
    model_.SetText(kMain, kSmsBox, shown);
    // Only a project with receivers can send from the number.
    model_.SetEnabled(kMain, kTempSendButton, !Cell(cells, kColReceivers).empty());
  }

  // Each handler holds the actions, so they live as long as the context keeps its handlers.
  void Install() {
    std::shared_ptr<NumberActions> self = shared_from_this();
    for (const NumberPage* page : {&kReceivePage, &kSendPage}) {
      const ActionButtons& b = page->list == NumberList::Receive ? kReceiveButtons : kSendButtons;
      On(b.copyPhone, [self, page] { self->CopyCell(*page, kColPhone, ""); });
      On(b.copyCode, [self, page] { self->CopyCell(*page, kColResult, "验证码"); });
      On(b.copySms, [self, page] { self->CopyCell(*page, kColSms, "短信"); });
      On(b.release, [self, page] { self->Remove(*page, false); });
      On(b.blacklist, [self, page] { self->Remove(*page, true); });
      On(b.clear, [self, page] { self->Clear(*page); });
      c_.On(kMain, page->numbers, EventKind::RightClick,
            [self, page] { self->model_.ShowMenu(kMain, page->menu); });
      c_.On(kMain, page->menu, EventKind::Click,
            [self, page](const Event& e) { self->MenuChosen(*page, e.index); });
    }
    c_.On(kMain, kReceivePage.numbers, EventKind::CurrentRowChanged,
          [self] { self->ReceiveRowChanged(); });
  }

 private:
  static std::string Cell(const std::vector<std::string>& cells, int col) {
    return col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)] : "";
  }

  void On(const char* button, std::function<void()> action) {
    if (*button) c_.On(kMain, button, EventKind::Click, std::move(action));
  }

  // Menu items are told apart by their captions (blanks at the end do not count); "提取选中
  // 手机号" belongs to the take action, which listens on the same menu.
  void MenuChosen(const NumberPage& page, int index) {
    const std::vector<std::string> items = model_.MenuItems(kMain, page.menu);
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    std::string caption = items[static_cast<std::size_t>(index)];
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    if (caption == "复制手机号") {
      CopyCell(page, kColPhone, "");
    } else if (caption == "复制手机号(全部)") {
      CopyAllPhones();
    } else if (caption == "复制验证码") {
      CopyCell(page, kColResult, "验证码");
    } else if (caption == "复制短信") {
      CopyCell(page, kColSms, "短信");
    } else if (caption == "释放手机号") {
      Remove(page, false);
    } else if (caption == "一键加黑") {
      Remove(page, true);
    } else if (caption == "清除已回码") {
      Clear(page);
    }
  }

  WorkflowContext& c_;
  FormCatalogue& model_;
};

}  // namespace

void InstallNumberActions(WorkflowContext& context) {
  std::make_shared<NumberActions>(context)->Install();
  InstallBlacklistWindow(context);
}

}  // namespace sms::receive
