/*
 * Qt versions of the message box, clipboard, browser and sound services. Show builds a QMessageBox
 * on the stack, runs it with exec and returns true only for Ok. The clipboard calls do nothing, or
 * return empty text, when there is no clipboard. Sound hands the bytes to the one WavPlayer made
 * in the constructor.
 */
#include "ui/qt/qt_services.h"

#include "ui/qt/accessible_names.h"
#include "ui/qt/sound.h"
#include "ui/qt/widgets.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace sms::ui {

bool QtMessageBoxes::Show(const MessageBoxRequest& request) {
  QWidget* parent = owner ? owner(request.owner) : nullptr;
  QMessageBox box(parent);
  switch (request.icon) {
    case MessageIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  box.setWindowTitle(ToQString(request.caption));
  box.setText(CaptionText(request.text));
  // Plain text, so that markup-like characters in the message show as written.
  box.setTextFormat(Qt::PlainText);
  NameMessageBox(box, request.caption, request.text);
  // With a parent, only that window is blocked; without one, the whole application is.
  box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  if (request.buttons == MessageButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // Ok exists in both layouts, so it is relabelled unconditionally; Cancel exists only with
  // OkCancel, hence the check.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) {
    cancel->setText(QStringLiteral("取消"));
  }
  // Any other result, such as Cancel or Escape with OkCancel, returns false.
  return box.exec() == QMessageBox::Ok;
}

void QtClipboard::SetText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text));
}

std::string QtClipboard::Text() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? FromQString(clipboard->text()) : std::string();
}

bool QtBrowser::Open(const std::string& url) {
  // An empty URL fails without asking the desktop.
  if (url.empty()) return false;
  return QDesktopServices::openUrl(QUrl(ToQString(url)));
}

QtSound::QtSound() : player_(std::make_unique<WavPlayer>()) {}
QtSound::~QtSound() = default;

void QtSound::PlayWav(const std::string& wavBytes) {
  player_->Play(wavBytes);
}

}  // namespace sms::ui
