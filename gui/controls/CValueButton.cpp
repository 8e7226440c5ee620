/*
 * Edits one integer through arrow presses with auto-repeat, the wheel, keys or a typed number. The
 * stepper holds the value and its rules, the zones map the pointer to a part of the button, and
 * zone_ picks the image. User changes go through the stepper to ShowAndPost, which refreshes the
 * text and queues valueChanged, whereas SetValue only refreshes the text. A held arrow repeats in
 * two stages: hoverTimer_ waits for the pointer to rest, then repeatTimer_ ticks.
 */
#include "controls/CValueButton.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include "controls/PanelFonts.h"

#include "controls/CValueDlg.h"

namespace km730s {

CValueButton::CValueButton(QWidget* parent) : QAbstractButton(parent) {
  font_ = PanelFont(16);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::ArrowCursor);
  repeatTimer_.setInterval(kRepeatPeriodMs);
  connect(&repeatTimer_, &QTimer::timeout, this, &CValueButton::OnRepeatTimer);
  // Each start() begins the wait again, so the timer fires only once the pointer has been still
  // for the whole interval.
  hoverTimer_.setSingleShot(true);
  connect(&hoverTimer_, &QTimer::timeout, this, &CValueButton::OnHover);
  zones_.Layout(width(), height());
  ShowValue();
}

void CValueButton::SetBitmaps(int normal, int leftHover, int middleHover, int rightHover) {
  normalImage_ = normal;
  leftImage_ = leftHover;
  middleImage_ = middleHover;
  rightImage_ = rightHover;
  const QSize size = SkinImages::Size(normal);
  if (size.isValid()) setFixedSize(size);
  // Done here as well as in resizeEvent, since Qt holds back the resize event of a hidden widget
  // until it is shown.
  zones_.Layout(width(), height());
  update();
}

void CValueButton::SetDisabledBitmap(int id) {
  disabledImage_ = id;
  if (!isEnabled()) update();
}

void CValueButton::SetRange(int minimum, int maximum) { stepper_.SetRange(minimum, maximum); }

void CValueButton::SetKind(int kind) { stepper_.SetKind(kind); }

void CValueButton::SetValue(int v) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, v] { SetValue(v); }, Qt::QueuedConnection);
    return;
  }
  stepper_.SetValue(v);
  ShowValue();
}

void CValueButton::ShowValue() {
  // setText repaints only when the text differs.
  setText(QString::fromStdString(stepper_.Text()));
}

void CValueButton::ShowAndPost() {
  ShowValue();
  // Copies go into the queued call, so two quick steps report two values rather than the latest
  // one twice.
  const int id = controlId_;
  const int value = stepper_.value();
  // Posted: the parent sees it after this handler has returned.
  QMetaObject::invokeMethod(
      this, [this, id, value] { emit valueChanged(id, value); }, Qt::QueuedConnection);
}

void CValueButton::SetZone(ValueZone zone) {
  if (zone == zone_) return;
  zone_ = zone;
  update();
}

int CValueButton::ImageForState() const {
  if (!isEnabled()) return disabledImage_;
  switch (zone_) {
    case kZoneLeft:
      return leftImage_;
    case kZoneMiddle:
      return middleImage_;
    case kZoneRight:
      return rightImage_;
    default:
      return normalImage_;
  }
}

void CValueButton::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter painter(this);
  PaintSkinImage(painter, rect(), images_.Get(ImageForState(), devicePixelRatioF()), palette());
  const QString shown = text();
  if (shown.isEmpty()) return;
  painter.setFont(TextFont(shown));
  painter.setPen(textColour_);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
}

QFont CValueButton::TextFont(const QString& shown) const {
  // Wide values ("20000Hz", "G:-15.0") step the font down so they stay clear
  // of the arrows, which sit two pixels inside the arrow zones.
  return FitWidth(font_, shown, TextRoom(), 8);
}

int CValueButton::TextRoom() const {
  // For example, width 64 with the middle zone running from 12 to 52 gives 64 - (12 - 2) - (12 -
  // 3) = 45 pixels.
  const int rightZone = width() - zones_.rightStart();
  return width() - (zones_.leftEnd() - 2) - (rightZone - 3);
}

void CValueButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // A second press of a double click gets nothing of the control's own.
  if (doubleClick_.IsSecondPress(*event)) return;
  // The pointer's zone as of this press (a move normally set it already).
  SetZone(zones_.HitTest(event->position().toPoint().x(), event->position().toPoint().y()));
  if (zone_ == kZoneMiddle) {
    RunValueDialog();
    return;
  }
  if (zone_ != kZoneLeft && zone_ != kZoneRight) return;
  setFocus(Qt::MouseFocusReason);
  pressed_ = true;
  repeatArmed_ = true;
  // The repeat is already armed here, so even when the stepper refuses the press and no timer
  // starts, a later pointer move can still start it.
  if (!stepper_.ArrowPress(zone_ == kZoneLeft ? -1 : 1)) return;
  ShowAndPost();
  // The repeat starts once the pointer has rested this long.
  hoverTimer_.start(kPressHoverMs);
}

void CValueButton::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CValueButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Cleared so that later moves do not start hoverTimer_ again.
  repeatArmed_ = false;
  pressed_ = false;
  stepper_.Release();
  repeatTimer_.stop();
  hoverTimer_.stop();
}

void CValueButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  SetZone(zones_.HitTest(at.x(), at.y()));
  if (repeatArmed_) hoverTimer_.start(kMoveHoverMs);
  event->accept();
}

void CValueButton::leaveEvent(QEvent*) { SetZone(pressed_ ? kZoneMiddle : kZoneNone); }

void CValueButton::focusOutEvent(QFocusEvent*) {
  pressed_ = false;
  zone_ = kZoneNone;
}

void CValueButton::OnHover() {
  // Starting a running timer restarts its period, so after each rest the next tick is a full 100
  // ms away.
  if (repeatArmed_) repeatTimer_.start(kRepeatPeriodMs);
}

void CValueButton::OnRepeatTimer() {
  // The zone is the current one, which may differ from the arrow that was pressed.
  if (stepper_.RepeatTick(zone_)) ShowAndPost();
}

void CValueButton::wheelEvent(QWheelEvent* event) {
  event->accept();
  wheelAccumulator_ = std::clamp(wheelAccumulator_ + event->angleDelta().y(), -120, 120);
  if (wheelAccumulator_ == 120) StepByOne(1);
  if (wheelAccumulator_ == -120) StepByOne(-1);
  wheelAccumulator_ = 0;
}

void CValueButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // The arrow keys stop here because QAbstractButton would use them to move the focus to a
    // neighbouring button.
    case Qt::Key_Up:
    case Qt::Key_Right:
      StepByOne(1);
      break;
    case Qt::Key_Left:
    case Qt::Key_Down:
      StepByOne(-1);
      break;
    default:
      QAbstractButton::keyPressEvent(event);
      return;
  }
  event->accept();
}

void CValueButton::StepByOne(int step) {
  if (stepper_.StepByOne(step)) ShowAndPost();
}

void CValueButton::RunValueDialog() {
  const std::optional<double> seed = stepper_.DialogSeed();
  // Without a seed there is nothing to edit and no dialog opens.
  if (!seed) return;
  CValueDlg dialog(this);
  if (const std::optional<double> typed = dialog.Run(*seed)) {
    stepper_.SetValue(stepper_.FromDialog(*typed));
    ShowAndPost();
  }
  // Reached after OK and Cancel alike: the press that opened the dialog is over, so an enabled
  // button shows its idle image until the pointer moves over it again.
  repeatArmed_ = false;
  pressed_ = false;
  zone_ = kZoneNone;
  update();
}

void CValueButton::resizeEvent(QResizeEvent* event) {
  zones_.Layout(width(), height());
  QAbstractButton::resizeEvent(event);
}

void CValueButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

}  // namespace km730s
