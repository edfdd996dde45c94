/*
 * Keeps the table of edit boxes that show a hint while empty and builds the hint behaviour on top
 * of the window model. ApplyHintDesign writes each hint into the design before the model exists.
 * InstallHints then registers focus handlers that call HintFocusIn and HintFocusOut.
 * TextWithoutHint and TextHintAsEmpty turn a box's content back into what the user typed. Every
 * lookup goes through FindHintBox, a linear search of the static table by window and unit name, so
 * a box missing from the table gets none of this behaviour.
 */
#include "ui/hints.h"

#include "ui/model.h"

namespace sms::ui {

namespace {

constexpr Color kLight = 0xC0C0C0;
constexpr Color kGrey = 0x808080;
constexpr Color kBlack = 0x000000;
constexpr std::string_view kMain = "MainWindow";

}  // namespace

const std::vector<HintBox>& HintBoxes() {
  // A function-local static, built on the first call and kept for the whole program, so pointers
  // and references into it, as FindHintBox returns and InstallHints captures, never dangle.
  static const std::vector<HintBox> boxes = {
      {kMain, "编辑框_项目ID", "项目ID", kLight, kLight, InputMode::Digits},
      {kMain, "编辑框_项目名称", "项目名称", kLight, kLight, InputMode::Normal},
      {kMain, "编辑框_项目ID1", "输入完整项目ID查询", kLight, kLight, InputMode::Digits},
      {kMain, "编辑框_项目ID2", "项目名称查询", kLight, kLight, InputMode::Normal},
      {kMain, "编辑框_关键字", "关键字", kGrey, kGrey, InputMode::Normal},
      {kMain, "编辑框6", "关键字", kGrey, kGrey, InputMode::Normal},
      {kMain, "编辑框3", "指定取号：输入手机号可指定取号", kGrey, kGrey, InputMode::Normal},
      {kMain, "编辑框1", "指定取号：输入手机号可指定取号", kGrey, kGrey, InputMode::Normal},
      {kMain, "编辑框_交易号", "此处可输入交易号或卡商兑换码进行手动充值", kGrey, kGrey,
       InputMode::Normal},
      {kMain, "编辑框_项目ID统计4", "按手机号过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计5", "按对接码过滤", kLight, kGrey, InputMode::Normal},
      {kMain, "编辑框_项目ID统计8", "按项目名称过滤", kLight, kGrey, InputMode::Normal},
      {kMain, "编辑框_项目ID统计9", "按项目ID过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计7", "按项目名称过滤", kLight, kGrey, InputMode::Normal},
      {kMain, "编辑框_项目ID统计6", "按项目ID过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计12", "按手机号过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计10", "按项目名称过滤", kLight, kGrey, InputMode::Normal},
      {kMain, "编辑框_项目ID统计11", "按项目ID过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计13", "按项目名称过滤", kLight, kGrey, InputMode::Normal},
      {kMain, "编辑框_项目ID统计14", "按项目ID过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计1", "按项目ID过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_项目ID统计2", "按手机号过滤", kLight, kGrey, InputMode::Digits},
      {kMain, "编辑框_zc用户名", "长度必须在3-30之间", kGrey, kGrey, InputMode::Normal},
      {kMain, "编辑框_zc密码", "长度必须在3-30之间", kGrey, kGrey, InputMode::Password},
      {kMain, "编辑框_zc确认密码", "长度必须在3-30之间", kGrey, kGrey, InputMode::Password},
      {kMain, "编辑框_zc邮箱", "用于找回安全问题答案", kGrey, kGrey, InputMode::Normal},
      {"ChangePasswordWindow", "编辑框2", "长度必须再3-30之间", kLight, kLight,
       InputMode::Password},
      {"BlacklistWindow", "编辑框3", "请输入加黑原因", kGrey, kGrey, InputMode::Normal},
  };
  return boxes;
}

// The first matching entry wins, so if a window and unit pair appeared twice, the later entry
// would never be found.
const HintBox* FindHintBox(std::string_view window, std::string_view unit) {
  for (const auto& b : HintBoxes()) {
    if (b.window == window && b.unit == unit) return &b;
  }
  return nullptr;
}

std::string HintText(std::string_view window, std::string_view unit) {
  const HintBox* b = FindHintBox(window, unit);
  return b ? std::string(b->hint) : std::string();
}

void ApplyHintDesign(std::vector<WindowDecl>& windows) {
  for (auto& win : windows) {
    for (auto& u : win.units) {
      const HintBox* b = FindHintBox(win.name, u.name);
      if (!b) continue;
      u.text.assign(b->hint);
      u.textColor = b->loadColor;
      // The design always gets normal input, even for Password or Digits boxes, so the hint shows
      // as plain text; HintFocusIn switches to the typing mode later. Every field is assigned
      // straight from the table, so a second pass gives the same result.
      u.inputMode = InputMode::Normal;
    }
  }
}

void HintFocusIn(FormCatalogue& model, std::string_view window, std::string_view unit) {
  const HintBox* b = FindHintBox(window, unit);
  // Clears only when the content equals the hint exactly: a box showing "项目ID" is emptied, one
  // holding "123" is left as typed.
  if (!b || model.Text(window, unit) != b->hint) return;
  model.SetText(window, unit, "");
  model.SetTextColor(window, unit, kBlack);
  // A Normal focusedMode leaves the current input mode unchanged.
  if (b->focusedMode == InputMode::Password || b->focusedMode == InputMode::Digits) {
    model.SetInputMode(window, unit, b->focusedMode);
  }
}

void HintFocusOut(FormCatalogue& model, std::string_view window, std::string_view unit) {
  const HintBox* b = FindHintBox(window, unit);
  // Any content, even a single space, counts as typed text and keeps the hint away.
  if (!b || !model.Text(window, unit).empty()) return;
  RestoreHint(model, window, unit);
}

void RestoreHint(FormCatalogue& model, std::string_view window, std::string_view unit) {
  const HintBox* b = FindHintBox(window, unit);
  if (!b) return;
  model.SetText(window, unit, b->hint);
  model.SetTextColor(window, unit, b->restoreColor);
  // Only a password box is switched back to normal input; a Digits box keeps its digits mode while
  // showing the hint.
  if (b->focusedMode == InputMode::Password) model.SetInputMode(window, unit, InputMode::Normal);
}

std::string TextWithoutHint(const FormCatalogue& model, std::string_view window,
                            std::string_view unit) {
  std::string text = model.Text(window, unit);
  const HintBox* b = FindHintBox(window, unit);
  // The empty-hint guard also keeps the loop below from running forever, since find of an empty
  // string matches at pos every time without advancing.
  if (!b || b->hint.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Removes non-overlapping occurrences from left to right: with hint "关键字" and content
  // "关键字abc关键字" the result is "abc", and hint text the user typed on purpose is removed too.
  for (;;) {
    std::size_t hit = text.find(b->hint, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    pos = hit + b->hint.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string TextHintAsEmpty(const FormCatalogue& model, std::string_view window,
                            std::string_view unit) {
  std::string text = model.Text(window, unit);
  const HintBox* b = FindHintBox(window, unit);
  // Only exact equality counts: content "项目ID1" in a box whose hint is "项目ID" comes back whole.
  if (b && text == b->hint) return {};
  return text;
}

// Boxes the model lacks are skipped through HasUnit, which reports no unknown name. Each handler
// captures its table entry, which lives for the program, and looks the box up again when it runs.
void InstallHints(FormCatalogue& model) {
  for (const auto& b : HintBoxes()) {
    if (!model.HasUnit(b.window, b.unit)) continue;
    model.On(b.window, b.unit, EventKind::FocusIn,
             [&model, &b](const Event&) { HintFocusIn(model, b.window, b.unit); });
    model.On(b.window, b.unit, EventKind::FocusOut,
             [&model, &b](const Event&) { HintFocusOut(model, b.window, b.unit); });
  }
}

}  // namespace sms::ui
