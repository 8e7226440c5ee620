#pragma once
// Pixmaps of a control's skin ids, kept between paints and rendered again only
// when the screen's pixel ratio changes, so painting is only drawing.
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

}  // namespace km730s
