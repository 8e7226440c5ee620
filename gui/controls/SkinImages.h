#pragma once
// Pixmaps of a control's skin ids, kept between paints and rendered again only
// when the screen's pixel ratio changes, so painting is only drawing.
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <map>

namespace km730s {

class SkinImages {
 public:
  // The pixmap for id at the given pixel ratio; null for id 0 or unknown ids.
  const QPixmap& Get(int id, qreal devicePixelRatio);
  // The logical size of an image (null for id 0).
  static QSize Size(int id);
  void Clear() { cache_.clear(); }

 private:
  qreal ratio_ = 0.0;
  std::map<int, QPixmap> cache_;
  QPixmap none_;
};

// Draws a control's image over its rectangle, or the button face where the
// control has no image.
inline void PaintSkinImage(QPainter& painter, const QRect& rect, const QPixmap& image, const QPalette& palette) {
  if (image.isNull()) {
    painter.fillRect(rect, palette.color(QPalette::Button));
  } else {
    painter.drawPixmap(rect, image);
  }
}

}  // namespace km730s
