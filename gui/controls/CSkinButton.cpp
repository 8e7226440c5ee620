/*
 * Paints a button from skin images chosen by its enabled, checked, hovering and pressed state,
 * with an optional caption beside the lamp. Mouse handlers keep the hover and press flags and pass
 * events on to QAbstractButton, which decides what counts as a click. A click emits clickedId but
 * leaves check_ alone; that changes only through SetCheck.
 */
#include "controls/CSkinButton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include "controls/PanelFonts.h"

#include "controls/Skin.h"

namespace km730s {

int SkinButtonImages::Choose(bool enabled, bool checked, bool hovering, bool pressed) const {
  // The tests run in order of priority: a disabled button ignores hover and press, and a press
  // counts only while hovering. Enabled, checked and pressed without hovering still gives
  // onNormal.
  if (!enabled) return checked ? disabledOn : disabledOff;
  if (!hovering) return checked ? onNormal : offNormal;
  if (pressed) return checked ? onPressed : offPressed;
  return checked ? onHover : offHover;
}

int MeterSegmentOnImage(int row) {
  if (row < 5) return kSegmentRed;
  if (row < 10) return kSegmentYellow;
  return kSegmentGreen;
}

CSkinButton::CSkinButton(QWidget* parent) : QAbstractButton(parent) {
  font_ = PanelFont(16);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] { emit clickedId(controlId_); });
}

void CSkinButton::SetBitmaps(int offNormal, int offHover, int offPressed, int onNormal, int onHover, int onPressed) {
  ids_.offNormal = offNormal;
  ids_.offHover = offHover;
  ids_.offPressed = offPressed;
  // An on id of 0 falls back to its off image, so ids 1, 2, 3, 0, 0, 0 use 1, 2 and 3 for both
  // states.
  ids_.onNormal = onNormal != 0 ? onNormal : offNormal;
  ids_.onHover = onHover != 0 ? onHover : offHover;
  ids_.onPressed = onPressed != 0 ? onPressed : offPressed;
  const QSize size = SkinImages::Size(offNormal);
  if (size.isValid()) setFixedSize(size);
}

void CSkinButton::SetDisabledBitmaps(int offId, int onId) {
  ids_.disabledOff = offId;
  ids_.disabledOn = onId;
  if (!isEnabled()) update();
}

void CSkinButton::SetCheck(int state) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, state] { SetCheck(state); }, Qt::QueuedConnection);
    return;
  }
  if (state == check_) return;
  check_ = state;
  update();
}

// Any non-zero check state selects the on images.
int CSkinButton::CurrentImage() const { return ids_.Choose(isEnabled(), check_ != 0, hovering_, pressed_); }

void CSkinButton::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter painter(this);
  PaintSkinImage(painter, rect(), images_.Get(CurrentImage(), devicePixelRatioF()), palette());
  const QString caption = text();
  if (caption.isEmpty()) return;
  // Centred beside the lamp; long captions ("DISCONNECT", "Favorite1") step
  // the font down until they fit instead of running over the lamp or the edge.
  const QRect area = rect().adjusted(SkinCaptionInset(CurrentImage()), 0, -2, 0);
  painter.setFont(FitWidth(font_, caption, area.width(), 9));
  painter.setPen(isEnabled() ? textColour_ : palette().color(QPalette::Light));
  painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  if (!hovering_ && rect().contains(event->position().toPoint())) {
    hovering_ = true;
    update();
  }
  QAbstractButton::mouseMoveEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
  if (hovering_) {
    hovering_ = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A press means the pointer is over the button, moved there or not.
    hovering_ = true;
    pressed_ = true;
    update();
  }
  QAbstractButton::mousePressEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the base class runs, because that emits clicked, and a repaint from a click
  // handler must already find the button released.
  if (event->button() == Qt::LeftButton) pressed_ = false;
  QAbstractButton::mouseReleaseEvent(event);
}

void CSkinButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

}  // namespace km730s
