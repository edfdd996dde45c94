/*
 * Holds the conversion helpers and custom widgets used by the Qt front end. Colours move between
 * packed BGR integers and QColor, strings between UTF-8 std::string and QString, and image bytes
 * become pixmaps. ImageButton paints one of three state pictures, and ClickLabel and PictureBox
 * emit Pressed on a left click. The two edit boxes apply an edit mode and report focus changes
 * while ignoring focus that returns from a pop-up. SeparatorLine and DatePicker only configure
 * their Qt base classes.
 */
#include "ui/qt/widgets.h"

#include <QCalendarWidget>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>
#include <qdrawutil.h>

#include <algorithm>

namespace sms::ui {

// The low byte is red: 0x0000FF gives (255, 0, 0) and 0xFF0000 gives blue. The top byte is
// ignored.
QColor ColourFromBgr(std::uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// This inverts ColourFromBgr; the alpha channel is dropped.
std::uint32_t BgrFromColour(const QColor& colour) {
  return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) |
         (std::uint32_t(colour.blue()) << 16);
}

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString CaptionText(const std::string& text) {
  QString caption = ToQString(text);
  // Only CRLF pairs are changed; a lone CR is kept.
  caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return caption;
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), std::size_t(utf8.size()));
}

QPixmap PixmapFromBytes(const std::string& bytes) {
  QPixmap pixmap;
  // Empty bytes, or data Qt cannot decode, leave a null pixmap.
  if (!bytes.empty()) {
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
  }
  return pixmap;
}

// ---------------------------------------------------------------------------------------------

ImageButton::ImageButton(QWidget* parent) : QPushButton(parent) {
  setAttribute(Qt::WA_Hover);
}

void ImageButton::SetStatePicture(State state, const QPixmap& picture) {
  pictures_[state] = picture;
  update();
}

bool ImageButton::HasPictures() const {
  // Any one picture switches the button from the style's own painting to the picture painting
  // below.
  return !pictures_[Normal].isNull() || !pictures_[Hot].isNull() || !pictures_[Pressed].isNull();
}

ImageButton::State ImageButton::CurrentState() const {
  // Pressed wins over hot, and a disabled button never shows its hot picture.
  if (isDown()) return Pressed;
  if (hot_ && isEnabled()) return Hot;
  return Normal;
}

void ImageButton::paintEvent(QPaintEvent* event) {
  if (!HasPictures()) {
    QPushButton::paintEvent(event);
    return;
  }
  // A state without its own picture falls back to the normal picture.
  const QPixmap* picture = &pictures_[CurrentState()];
  if (picture->isNull()) picture = &pictures_[Normal];
  // When even the normal picture is missing, Hot and then Pressed are tried. HasPictures()
  // guarantees one of the three is non-null.
  if (picture->isNull()) picture = pictures_[Hot].isNull() ? &pictures_[Pressed] : &pictures_[Hot];

  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area = rect();
  QRect textRect = area;
  // A small square picture beside a caption is an icon (the docking button's pause and start
  // marks); anything else is the button's face, stretched with its border kept crisp.
  const bool icon = picture->width() <= 24 && picture->height() <= 24 && !text().isEmpty();
  if (icon) {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    // The icon side is capped at the height minus 4. For example, a 16-pixel icon on a 22-pixel
    // button keeps side 16 and sits (22 - 16) / 2 = 3 pixels from the top.
    const int side = std::min(picture->height(), area.height() - 4);
    const QRect iconRect(4, (area.height() - side) / 2, side, side);
    painter.drawPixmap(iconRect, *picture);
    textRect.setLeft(iconRect.right() + 2);
  } else {
    // The border slice is at most 4 pixels and at most half of the picture and of the button, so
    // opposite slices never overlap. For example, a 6 x 6 picture gives a margin of 3.
    const int margin = std::min({4, picture->width() / 2, picture->height() / 2,
                                 area.width() / 2, area.height() / 2});
    const QMargins margins(margin, margin, margin, margin);
    qDrawBorderPixmap(&painter, area, margins, *picture);
  }
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
  // While the button is held down, the text moves one pixel down and right.
  const QPoint shift = isDown() ? QPoint(1, 1) : QPoint();
  painter.drawText(textRect.translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

void ImageButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  QPushButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  QPushButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------------

ClickLabel::ClickLabel(bool transparent, QWidget* parent)
    : QLabel(parent), transparent_(transparent) {
  setAutoFillBackground(false);
  // A transparent label never fills its background, and SetBackground() ignores it.
  if (transparent_) setAttribute(Qt::WA_TranslucentBackground);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ClickLabel::SetBackground(const QColor& colour) {
  if (transparent_) return;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colour);
  setPalette(pal);
  setAutoFillBackground(true);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // The base class handles the press first, and only a left press emits Pressed.
  if (event->button() == Qt::LeftButton) emit Pressed();
}

// ---------------------------------------------------------------------------------------------

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area = contentsRect();
  // Large pictures (the recharge step guide) are scaled down to fit; small icons keep their size.
  QSize size = picture_.size();
  // The picture is scaled only when it is larger in some direction, then centred. For example, 400
  // x 300 in a 200 x 200 area becomes 200 x 150 with a top offset of 25.
  if (size.width() > area.width() || size.height() > area.height()) {
    size = size.scaled(area.size(), Qt::KeepAspectRatio);
  }
  const QRect target(area.left() + (area.width() - size.width()) / 2,
                     area.top() + (area.height() - size.height()) / 2, size.width(),
                     size.height());
  painter.drawPixmap(target, picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) emit Pressed();
}

// ---------------------------------------------------------------------------------------------

namespace {

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Active, role, colour);
  pal.setColor(QPalette::Inactive, role, colour);
  widget->setPalette(pal);
}

}  // namespace

EditBox::EditBox(QWidget* parent) : QLineEdit(parent) {
  // Masked input shows "*", whatever the style's own password character is.
  setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void EditBox::SetMode(EditMode mode) {
  mode_ = mode;
  setReadOnly(mode == EditMode::ReadOnly);
  setEchoMode(mode == EditMode::Password ? QLineEdit::Password : QLineEdit::Normal);
  if (mode == EditMode::Digits) {
    // The digit validator is created once and kept across repeated Digits calls; it accepts only
    // the characters 0-9, including empty text.
    if (validator() == nullptr) {
      static const QRegularExpression digits(QStringLiteral("[0-9]*"));
      setValidator(new QRegularExpressionValidator(digits, this));
    }
  } else if (validator() != nullptr) {
    // The validator is detached before it is deleted, so the line edit never holds a deleted
    // pointer.
    const QValidator* old = validator();
    setValidator(nullptr);
    delete old;
  }
}

void EditBox::SetTextColour(const QColor& colour) {
  SetPaletteColour(this, QPalette::Text, colour);
}

void EditBox::SetBackground(const QColor& colour) {
  SetPaletteColour(this, QPalette::Base, colour);
}

void EditBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A pop-up (a menu, a drop-down list) lends the focus back when it closes: not a change.
  if (event->reason() != Qt::PopupFocusReason) emit FocusGained();
}

void EditBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) emit FocusLost();
}

MultiLineEditBox::MultiLineEditBox(QWidget* parent) : QPlainTextEdit(parent) {}

void MultiLineEditBox::SetMode(EditMode mode) {
  // A multi-line box applies only read-only; the password and digits modes change nothing here.
  setReadOnly(mode == EditMode::ReadOnly);
}

void MultiLineEditBox::SetTextColour(const QColor& colour) {
  SetPaletteColour(this, QPalette::Text, colour);
}

void MultiLineEditBox::SetBackground(const QColor& colour) {
  SetPaletteColour(this, QPalette::Base, colour);
}

void MultiLineEditBox::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // A pop-up (a menu, a drop-down list) lends the focus back when it closes: not a change.
  if (event->reason() != Qt::PopupFocusReason) emit FocusGained();
}

void MultiLineEditBox::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) emit FocusLost();
}

// ---------------------------------------------------------------------------------------------

SeparatorLine::SeparatorLine(bool vertical, QWidget* parent) : QFrame(parent) {
  setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  setFrameShadow(QFrame::Sunken);
}

DatePicker::DatePicker(QWidget* parent) : QDateTimeEdit(parent) {
  setCalendarPopup(true);
  // Until the program sets one, a neutral format rather than the locale's long one.
  setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // The picker shows the current date and time until the program sets a value.
  setDateTime(QDateTime::currentDateTime());
}

}  // namespace sms::ui
