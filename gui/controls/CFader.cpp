/*
 * Draws a vertical slider from skin pixmaps and turns mouse and key input into a position. The
 * value is position_; geometry_ converts it to a y coordinate, and drag_ turns pointer movement
 * into a position. Drags and handled keys go through SetPos, which clamps and repaints, and then
 * through PostMove or PostSet, which read the stored result. Those two queue their signals, so
 * receivers run after the input handler has returned.
 */
#include "controls/CFader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include "controls/Skin.h"

namespace km730s {

CFader::CFader(QWidget* parent) : QWidget(parent) {
  // The paint covers every pixel, so Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  geometry_.SetTrackHeight(height());
}

// Id 0 means no image is wanted and gives a null pixmap, so callers check the id to tell that from
// a failed load.
QPixmap CFader::Load(int id) const { return id == 0 ? QPixmap() : SkinPixmap(id, devicePixelRatioF()); }

bool CFader::SetChannelBitmaps(int id, int activeId) {
  // The old pair goes before loading, so a failure leaves no track image instead of a mix of old
  // and new.
  channel_ = QPixmap();
  activeChannel_ = QPixmap();
  if (id == 0) {
    update();
    return true;
  }
  QPixmap channel = Load(id);
  QPixmap active = Load(activeId);
  if (channel.isNull() || (activeId != 0 && active.isNull())) {
    update();
    return false;
  }
  channel_ = channel;
  activeChannel_ = active;
  setFixedSize(SkinSize(id));
  // Has to follow setFixedSize, because height() is the new track's height only from then on.
  geometry_.SetTrackHeight(height());
  update();
  return true;
}

bool CFader::SetThumbBitmaps(int id, int activeId, bool transparent, QColor keyColour) {
  thumb_ = QPixmap();
  activeThumb_ = QPixmap();
  if (id == 0) {
    update();
    return true;
  }
  QPixmap thumb = Load(id);
  QPixmap active = Load(activeId);
  if (thumb.isNull() || (activeId != 0 && active.isNull())) {
    update();
    return false;
  }
  if (transparent) {
    // Built once here, never per paint; the normal thumb's mask serves both.
    const QBitmap mask = thumb.createMaskFromColor(keyColour, Qt::MaskInColor);
    thumb.setMask(mask);
    // The mask fits only a pixmap of the same size; an active thumb of another size is drawn
    // without it.
    if (!active.isNull() && active.size() == thumb.size()) active.setMask(mask);
  }
  thumb_ = thumb;
  activeThumb_ = active;
  transparentThumb_ = transparent;
  const QSize size = SkinSize(id);
  thumbWidth_ = size.width();
  thumbHeight_ = size.height();
  geometry_.SetThumbHeight(thumbHeight_);
  if (channel_.isNull()) geometry_.SetTrackHeight(height());
  update();
  return true;
}

void CFader::SetMargins(int left, int top, int right, int bottom) {
  leftMargin_ = left;
  rightMargin_ = right;
  geometry_.SetMargins(top, bottom);
  update();
}

void CFader::SetRange(int minimum, int maximum, bool redraw) {
  geometry_.SetRange(minimum, maximum);
  if (redraw) update();
}

void CFader::SetPos(int position) {
  // A call from another thread is queued and returns at once, so GetPos can still give the old
  // value just afterwards.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [this, position] { SetPos(position); }, Qt::QueuedConnection);
    return;
  }
  // Clamping comes before the comparison: at a maximum of 100, a request for 150 becomes 100 and
  // costs no repaint.
  position = geometry_.ClampPosition(position);
  if (position == position_) return;
  position_ = position;
  update();
}

void CFader::SetThumbNumber(int n) {
  if (n == thumbNumber_) return;
  thumbNumber_ = n;
  update();
}

void CFader::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(backgroundRole()));
  const int centreY = ThumbCentreY();
  if (!channel_.isNull()) {
    if (!activeChannel_.isNull()) {
      // The travelled part of the track above the thumb shows the active image.
      painter.save();
      // The two clips meet at centreY without overlapping, so each image is seen only on its own
      // side of the thumb centre.
      painter.setClipRect(QRect(0, 0, width(), centreY));
      painter.drawPixmap(0, 0, activeChannel_);
      painter.setClipRect(QRect(0, centreY, width(), height() - centreY));
      painter.drawPixmap(0, 0, channel_);
      painter.restore();
    } else {
      painter.drawPixmap(0, 0, channel_);
    }
  }
  if (!thumb_.isNull()) {
    const QPixmap& thumb = dragging_ && !activeThumb_.isNull() ? activeThumb_ : thumb_;
    painter.drawPixmap(leftMargin_, centreY - geometry_.thumbHalf(), thumb);
  }
  if (thumbNumber_ > 0) {
    // For a thumb 40 wide and 24 high at left margin 5, the box starts at x 10 and is 35 by 16,
    // ending at the thumb's right edge, 45.
    const int left = leftMargin_ + thumbWidth_ / 8;
    const int top = centreY + thumbHeight_ / 4 - geometry_.thumbHalf();
    const QRect box(left, top, thumbWidth_ * 7 / 8, thumbHeight_ * 2 / 3);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::number(thumbNumber_));
  }
}

void CFader::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Qt grabs the mouse for the pressed widget, so the release comes here.
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  const int y = event->position().toPoint().y();
  drag_.Begin(geometry_, position_, y);
  DragTo(y);
  // SetPos repaints only when the position changes, so this shows the active thumb when the press
  // moved nothing.
  update();
}

void CFader::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (dragging_) DragTo(event->position().toPoint().y());
}

void CFader::DragTo(int y) {
  bool moved = false;
  const int position = drag_.Move(geometry_, position_, y, moved);
  if (!moved) return;
  SetPos(position);
  PostMove();
}

void CFader::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  update();  // back to the normal thumb
  PostSet();
}

void CFader::keyPressEvent(QKeyEvent* event) {
  int position = position_;
  switch (event->key()) {
    case Qt::Key_PageUp:
      position -= page_;
      break;
    case Qt::Key_PageDown:
      position += page_;
      break;
    case Qt::Key_End:
      position = geometry_.maximum();
      break;
    case Qt::Key_Home:
      position = geometry_.minimum();
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      position -= 1;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      position += 1;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  // With a maximum of 100, Page Down at 95 and a page of 20 asks for 115; SetPos stores 100 and
  // PostSet reports 100.
  SetPos(position);
  PostSet();  // also when the position stayed at a limit
}

void CFader::focusInEvent(QFocusEvent*) { focused_ = true; }

void CFader::focusOutEvent(QFocusEvent*) { focused_ = false; }

void CFader::PostMove() {
  // Copied now, so each queued signal carries the position of its own move even if position_
  // changes before delivery.
  const int id = controlId_;
  const int position = position_;
  QMetaObject::invokeMethod(
      this, [this, id, position] { emit faderMoved(id, position); }, Qt::QueuedConnection);
}

void CFader::PostSet() {
  const int id = controlId_;
  const int position = position_;
  QMetaObject::invokeMethod(
      this, [this, id, position] { emit faderSet(id, position); }, Qt::QueuedConnection);
}

}  // namespace km730s
