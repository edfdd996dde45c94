/*
 * Saves PNG pictures of the main window: one for each page of its outer tab control, one for each
 * page of the tab controls nested on that page, then one as it was left. Then it saves every other
 * window. Pages are made selectable for the pass, and their flags and selections are restored
 * afterwards. Each dialog is pictured by a task posted before OpenModal. That task runs inside the
 * modal loop, calls prepare, saves the picture and closes the dialog.
 */
#include "ui/qt/screenshots.h"

#include "ui/model.h"
#include "ui/qt/binding.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace sms::ui {

namespace {

constexpr const char* kMain = "MainWindow";

bool Save(QtBinding& binding, const std::string& window, const QString& path) {
  // Flush and then processEvents, so that pending model changes reach the widgets and their layout
  // before grab() renders them.
  binding.Flush();
  QCoreApplication::processEvents();
  QWidget* top = binding.Window(window);
  // A window with no widget gives no file and is left out of the returned list.
  if (top == nullptr) return false;
  return top->grab().save(path, "PNG");
}

}  // namespace

QStringList RenderScreenshots(FormCatalogue& model, QtBinding& binding, const QString& folder,
                              const std::function<void(const std::string&)>& prepare) {
  QStringList written;
  QDir().mkpath(folder);
  auto record = [&](const std::string& window, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (Save(binding, window, path)) written << path;
  };

  // Tab controls of the main window: the outer one, and the ones that sit on its pages.
  std::string outer;
  std::vector<std::pair<std::string, int>> nested;  // tab control, page of the outer control
  for (const std::string& unit : model.UnitNames(kMain)) {
    if (model.Kind(kMain, unit) != UnitKind::TabControl) continue;
    const UnitDecl* decl = model.Design(kMain, unit);
    // A tab control with no parent counts as the outer one; if there are several, the last one
    // wins.
    if (decl->parent.empty()) {
      outer = unit;
    } else {
      nested.emplace_back(unit, decl->page);
    }
  }
  if (!outer.empty()) {
    const int selected = model.SelectedPage(kMain, outer);
    std::vector<bool> selectable;
    for (int page = 0; page < model.PageCount(kMain, outer); ++page) {
      selectable.push_back(model.PageSelectable(kMain, outer, page));
      // Each page is made selectable so that SetSelectedPage can show it; the saved flags are put
      // back below.
      model.SetPageSelectable(kMain, outer, page, true);
    }
    for (int page = 0; page < model.PageCount(kMain, outer); ++page) {
      model.SetSelectedPage(kMain, outer, page);
      record(kMain, QStringLiteral("MainWindow-page%1").arg(page));
      for (const auto& [tabs, on_page] : nested) {
        if (on_page != page) continue;
        const int inner_selected = model.SelectedPage(kMain, tabs);
        for (int sub = 0; sub < model.PageCount(kMain, tabs); ++sub) {
          model.SetSelectedPage(kMain, tabs, sub);
          record(kMain, QStringLiteral("MainWindow-page%1-sub%2").arg(page).arg(sub));
        }
        // Each nested control goes back to its own selection before the next outer page.
        model.SetSelectedPage(kMain, tabs, inner_selected);
      }
    }
    for (int page = 0; page < int(selectable.size()); ++page) {
      model.SetPageSelectable(kMain, outer, page, selectable[std::size_t(page)]);
    }
    model.SetSelectedPage(kMain, outer, selected);
  }
  record(kMain, QString::fromLatin1(kMain));

  // Each dialog: opened modal, pictured from inside its own modal loop, closed again.
  for (const std::string& window : model.WindowNames()) {
    if (window == kMain) continue;
    // The task is queued first, so OpenModal's loop delivers it once the dialog is up. Close then
    // ends that loop, and the for loop goes on to the next window.
    model.Thread().Post([&, window] {
      if (prepare) prepare(window);
      record(window, QString::fromStdString(window));
      model.Close(window);
    });
    model.OpenModal(window);
  }
  // A last flush after all dialogs have closed.
  binding.Flush();
  return written;
}

}  // namespace sms::ui
