/*
 * Paints one line of link text and, on a left click, passes the target to an opener. Pointer moves
 * and leaving switch over_, a successful open sets visited_, and painting derives the colour and
 * underline from these and the underline mode. Setting the text or the target refits the widget to
 * the shown string. A failed open beeps and reports a message, through errorBox when that is set.
 */
#include "controls/CLinkLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace km730s {

// Static, so one hook serves all labels; while it is empty, failures go to the message box.
std::function<void(const QString&)> CLinkLabel::errorBox;

namespace {

struct OpenError {
  int code;
  const char* text;
};

constexpr OpenError kOpenErrors[] = {
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
};

}  // namespace

CLinkLabel::CLinkLabel(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  // fromUserInput also accepts a target without a scheme, such as a bare host name, and builds a
  // full URL from it.
  opener_ = [](const QString& target) { return QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
}

QString CLinkLabel::ErrorText(int code) {
  // The fallback stands unless the table has the code: 5 gives the access denied text, 4 gives
  // "Unknown Error (4) occurred."
  QString reason = QStringLiteral("Unknown Error (%1) occurred.").arg(code);
  for (const OpenError& error : kOpenErrors) {
    if (error.code == code) reason = QString::fromLatin1(error.text);
  }
  return QStringLiteral("Unable to open hyperlink:\n\n") + reason;
}

void CLinkLabel::SetText(const QString& text) {
  text_ = text;
  // Only an empty target takes the text. After SetText("A") and SetText("B") the label shows B but
  // still opens A, until SetURL is called.
  if (target_.isEmpty()) target_ = text;
  setToolTip(target_);
  FitToText();
  update();
}

void CLinkLabel::SetURL(const QString& target) {
  target_ = target;
  setToolTip(target_);
  FitToText();
  update();
}

void CLinkLabel::SetUnderline(int mode) {
  if (mode == underline_) return;
  underline_ = mode;
  update();
}

QColor CLinkLabel::TextColour() const {
  if (over_) return hoverColour_;
  return visited_ ? visitedColour_ : linkColour_;
}

bool CLinkLabel::IsUnderlined() const { return underline_ == 1 || (underline_ == -1 && over_); }

void CLinkLabel::FitToText() {
  if (!adjustToFit_) return;
  // Measured with the underline on whatever the current state, so hovering never needs a new size.
  QFont underlined = font();
  underlined.setUnderline(true);
  const QFontMetrics metrics(underlined);
  const QString shown = text_.isEmpty() ? target_ : text_;
  const QSize size(metrics.horizontalAdvance(shown), metrics.height());
  QRect place = geometry();
  int left = place.left();
  // In a label at x 100 and 200 wide, text 80 wide starts at 160 when centred and at 220 when
  // right-aligned. The next fit starts from this shrunken box, not from the first one.
  if (alignment_ & Qt::AlignHCenter) left = place.left() + (place.width() - size.width()) / 2;
  if (alignment_ & Qt::AlignRight) left = place.left() + place.width() - size.width();
  int top = place.top();
  if (alignment_ & Qt::AlignVCenter) top = place.top() + (place.height() - size.height()) / 2;
  setGeometry(left, top, size.width(), size.height());
}

void CLinkLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  QFont shownFont = font();
  shownFont.setUnderline(IsUnderlined());
  painter.setFont(shownFont);
  painter.setPen(TextColour());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_.isEmpty() ? target_ : text_);
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (over_) return;
  over_ = true;
  update();
}

void CLinkLabel::leaveEvent(QEvent*) {
  if (!over_) return;
  over_ = false;
  update();
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
}

void CLinkLabel::Open() {
  over_ = false;
  // An empty opener counts as a failure; calling an empty std::function would throw.
  if (opener_ && opener_(target_)) {
    visited_ = true;
    update();
    return;
  }
  update();
  QApplication::beep();
  // The desktop reports no reason; not being able to open a web address
  // means no application is associated with it.
  const QString text = ErrorText(kNoAssociation);
  if (errorBox) {
    errorBox(text);
    return;
  }
  QMessageBox::warning(this, QApplication::applicationDisplayName(), text);
}

}  // namespace km730s
