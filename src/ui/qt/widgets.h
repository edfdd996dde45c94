// Widget kinds the window catalogue needs that Qt does not offer as they are: an image button
// with a caption over three state pictures, clickable (transparent) labels, picture boxes that
// show image-file bytes, and edit boxes with the four input modes.
#pragma once

#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdint>
#include <string>

namespace sms::ui {

// Colours arrive as 0xBBGGRR: red in the low byte, blue in the high byte.
QColor ColourFromBgr(std::uint32_t bgr);
std::uint32_t BgrFromColour(const QColor& colour);

// Texts are UTF-8 std::strings; captions may carry Windows "\r\n" line breaks.
QString ToQString(const std::string& text);
QString CaptionText(const std::string& text);
std::string FromQString(const QString& text);

// Loads image-file bytes (PNG, JPEG, BMP, GIF); an empty or unreadable buffer gives a null pixmap.
QPixmap PixmapFromBytes(const std::string& bytes);

// 超级按钮: a caption drawn over one of three pictures (normal, under the pointer, pressed).
// Without pictures it draws as an ordinary push button.
class ImageButton : public QPushButton {
  Q_OBJECT
 public:
  enum State { Normal = 0, Hot = 1, Pressed = 2 };
  explicit ImageButton(QWidget* parent = nullptr);
  void SetStatePicture(State state, const QPixmap& picture);
  const QPixmap& StatePicture(State state) const { return pictures_[state]; }
  bool HasPictures() const;
  // Which picture the next paint shows.
  State CurrentState() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap pictures_[3];
  bool hot_ = false;
};

// 标签 and 透明标签: a caption that reports a left-button press. The transparent kind draws no
// background of its own, so the parent's background shows through.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  ClickLabel(bool transparent, QWidget* parent = nullptr);
  bool IsTransparent() const { return transparent_; }
  void SetBackground(const QColor& colour);

 signals:
  void Pressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool transparent_;
};

// 图片框: shows the picture scaled to fit (keeping its proportions) and reports a left-button
// press. Also serves as a plain panel that holds other units.
class PictureBox : public QFrame {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);
  const QPixmap& Picture() const { return picture_; }

 signals:
  void Pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
};

// Input modes of an edit box, as the window model numbers them.
enum class EditMode { Normal = 0, ReadOnly = 1, Password = 2, Digits = 3 };

// 编辑框, single line. Digits-only mode refuses every character that is not 0-9 as typed or
// pasted, but a text written by the program (a grey hint) is shown as it is.
class EditBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit EditBox(QWidget* parent = nullptr);
  void SetMode(EditMode mode);
  EditMode Mode() const { return mode_; }
  void SetTextColour(const QColor& colour);
  void SetBackground(const QColor& colour);

 signals:
  void FocusGained();
  void FocusLost();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  EditMode mode_ = EditMode::Normal;
};

// 编辑框 with the multi-line flag. Password and digits modes do not apply to it; read-only does.
class MultiLineEditBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MultiLineEditBox(QWidget* parent = nullptr);
  void SetMode(EditMode mode);
  void SetTextColour(const QColor& colour);
  void SetBackground(const QColor& colour);

 signals:
  void FocusGained();
  void FocusLost();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// 分组框 that is one or two pixels thick: a plain separator line.
class SeparatorLine : public QFrame {
  Q_OBJECT
 public:
  SeparatorLine(bool vertical, QWidget* parent = nullptr);
};

// 日期框: a date-time picker with a calendar drop-down and a settable display format.
class DatePicker : public QDateTimeEdit {
  Q_OBJECT
 public:
  explicit DatePicker(QWidget* parent = nullptr);
};

}  // namespace sms::ui
