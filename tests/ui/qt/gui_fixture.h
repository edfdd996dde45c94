// A whole client (model from the real catalogue, binding, real services) per test, on Qt's
// offscreen platform.
#pragma once

#include "support/gui_app.h"
#include "ui/qt/client_setup.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sms::ui;

inline QApplication& TestApp() { return GuiTestApp(); }

// Processes events until `condition` holds or five seconds pass.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
  return QTest::qWaitFor(condition, ms);
}

class GuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestApp(); }

  void SetUp() override {
    client_ = MakeGuiClient();
    model().OpenMain("MainWindow");
    binding().Flush();
  }
  void TearDown() override {
    client_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  FormCatalogue& model() { return *client_->model; }
  QtBinding& binding() { return *client_->binding; }
  QWidget* Main() { return binding().Window("MainWindow"); }
  template <class W>
  W* Widget(const char* unit, const char* window = "MainWindow") {
    return qobject_cast<W*>(binding().Unit(window, unit));
  }
  // Makes the page holding `unit` the current page of the main window, so it can be clicked.
  void ShowPageOf(const char* unit) {
    const UnitDecl* decl = model().Design("MainWindow", unit);
    while (decl != nullptr && !decl->parent.empty()) {
      const UnitDecl* parent = model().Design("MainWindow", decl->parent);
      if (parent != nullptr && parent->kind == UnitKind::TabControl) {
        model().SetPageSelectable("MainWindow", parent->name, decl->page, true);
        model().SetSelectedPage("MainWindow", parent->name, decl->page);
      }
      decl = parent;
    }
    binding().Flush();
  }

  std::unique_ptr<GuiClient> client_;
};
