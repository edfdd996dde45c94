// Renders every window of the catalogue, and every page of the main window's tab controls, to
// PNG files: a visual check of the layouts without a display.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace sms::ui {

class FormCatalogue;
class QtBinding;

// Opens each window in turn (the dialogs modal, closed again after the picture), selects every
// tab page of the main window, and writes <folder>/<Window>.png, <folder>/MainWindow-page<N>.png
// and <folder>/MainWindow-page<N>-sub<M>.png for the pages of a tab control on page N. Returns
// the files written. GUI thread; the main window must be open. `prepare`, when set, runs once
// each dialog is open and before its picture is taken (to fill it as its workflow would).
QStringList RenderScreenshots(FormCatalogue& model, QtBinding& binding, const QString& folder,
                              const std::function<void(const std::string&)>& prepare = {});

}  // namespace sms::ui
