#pragma once
// A vertical bitmap slider: a track image fills the control and a thumb image
// slides on it. Drags emit faderMoved (UM_FADER_MOVE); the release and every
// handled key emit faderSet (UM_FADER_SET); both through the event loop.
#include <QBitmap>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "controls/FaderGeometry.h"

namespace km730s {

class CFader : public QWidget {
  Q_OBJECT

 public:
  explicit CFader(QWidget* parent = nullptr);

  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  // Track images; id 0 drops the track. The control takes the track's size.
  bool SetChannelBitmaps(int id, int activeId);
  // Thumb images; with `transparent`, pixels of `keyColour` are left out.
  // The mask is built here, once, for the normal thumb and serves both.
  bool SetThumbBitmaps(int id, int activeId, bool transparent, QColor keyColour);
  void SetMargins(int left, int top, int right, int bottom);
  void SetRange(int minimum, int maximum, bool redraw);  // position not re-clamped
  // Clamps and shows the position without notifying. Safe from any thread.
  void SetPos(int position);
  int GetPos() const { return position_; }
  void SetThumbNumber(int n);
  void SetPageSize(int page) { page_ = page; }

  const FaderGeometry& geometry() const { return geometry_; }
  bool IsDragging() const { return dragging_; }
  int dragOffset() const { return drag_.offset(); }
  // Thumb-centre y of the current position.
  int ThumbCentreY() const { return geometry_.PositionToY(position_); }
  int paintCount() const { return paintCount_; }

 signals:
  void faderMoved(int id, int position);
  void faderSet(int id, int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void DragTo(int y);
  void PostMove();
  void PostSet();
  QPixmap Load(int id) const;

  FaderGeometry geometry_;
  FaderDrag drag_;
  int controlId_ = 0;
  int thumbNumber_ = 0;
  int position_ = 0;
  int page_ = 20;
  int leftMargin_ = 0;
  int rightMargin_ = 0;
  int thumbWidth_ = 0;
  int thumbHeight_ = 0;
  bool transparentThumb_ = false;
  bool dragging_ = false;
  bool focused_ = false;
  QPixmap channel_;
  QPixmap activeChannel_;
  QPixmap thumb_;
  QPixmap activeThumb_;
  int paintCount_ = 0;
};

}  // namespace km730s
