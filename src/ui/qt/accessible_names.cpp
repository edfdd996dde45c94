#include "ui/qt/accessible_names.h"

#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <climits>
#include <cstdlib>

#include "ui/qt/widgets.h"

namespace sms::ui {

namespace {

// How far a caption may sit from its box. The forms put captions 0 to 4 pixels left of a box, or
// a few pixels above one; a wider gap means the text belongs to something else.
constexpr int kLeftGap = 12;
constexpr int kAboveGap = 8;
constexpr int kAboveIndent = 4;

bool IsLabel(UnitKind kind) {
  return kind == UnitKind::Label || kind == UnitKind::TransparentLabel;
}

bool SameContainer(const UnitDecl& a, const UnitDecl& b) {
  return a.parent == b.parent && a.page == b.page;
}

// Gap between a label on the left and the box, or -1 when the label is not on the box's row
// just left of it.
int LeftGap(const UnitDecl& label, const UnitDecl& box) {
  const int gap = box.x - (label.x + label.w);
  if (gap < 0 || gap > kLeftGap) return -1;
  const bool same_row = label.y < box.y + box.h && label.y + label.h > box.y;
  return same_row ? gap : -1;
}

int AboveGap(const UnitDecl& label, const UnitDecl& box) {
  const int gap = box.y - (label.y + label.h);
  if (gap < 0 || gap > kAboveGap) return -1;
  return std::abs(label.x - box.x) <= kAboveIndent ? gap : -1;
}

}  // namespace

QString SpokenCaption(const std::string& caption) {
  return CaptionText(caption).simplified();
}

bool IsBox(UnitKind kind) {
  return kind == UnitKind::EditBox || kind == UnitKind::DropDown || kind == UnitKind::DatePicker;
}

std::map<std::string, std::vector<std::string>> CaptionLabels(const WindowDecl& design) {
  std::map<std::string, std::vector<std::string>> named;
  for (const UnitDecl& box : design.units) {
    if (!IsBox(box.kind)) continue;
    const UnitDecl* best = nullptr;
    int best_gap = INT_MAX;
    // A label on the same row wins over one above.
    for (int pass = 0; pass < 2 && best == nullptr; ++pass) {
      for (const UnitDecl& label : design.units) {
        if (!IsLabel(label.kind) || !SameContainer(label, box)) continue;
        const int gap = pass == 0 ? LeftGap(label, box) : AboveGap(label, box);
        if (gap >= 0 && gap < best_gap) {
          best = &label;
          best_gap = gap;
        }
      }
    }
    if (best != nullptr) named[best->name].push_back(box.name);
  }
  return named;
}

QString PageName(const std::string& caption, bool selectable) {
  const QString name = SpokenCaption(caption);
  // A locked page shows greyed out; say so in words, the reader does not see the grey.
  return selectable ? name : name + QStringLiteral("（不可用）");
}

void NamePage(QTabWidget* tabs, int index, const QString& name) {
  if (QWidget* page = tabs->widget(index)) page->setAccessibleName(name);
  tabs->tabBar()->setAccessibleTabName(index, name);
}

void NameMessageBox(QMessageBox& box, const std::string& caption, const std::string& text) {
  const QString title = SpokenCaption(caption);
  const QString body = CaptionText(text);
  box.setAccessibleName(title.isEmpty() ? body.simplified() : title);
  box.setAccessibleDescription(body);
}

}  // namespace sms::ui
