/*
 * Serves pixmaps by id from a map that holds one pixel ratio at a time, calling SkinPixmap on a
 * miss.
 */
#include "controls/SkinImages.h"

#include "controls/Skin.h"

namespace km730s {

const QPixmap& SkinImages::Get(int id, qreal devicePixelRatio) {
  if (id == 0) return none_;
  if (devicePixelRatio != ratio_) {
    cache_.clear();
    ratio_ = devicePixelRatio;
  }
  auto found = cache_.find(id);
  // Null results are stored too.
  if (found == cache_.end()) found = cache_.emplace(id, SkinPixmap(id, devicePixelRatio)).first;
  return found->second;
}

QSize SkinImages::Size(int id) { return id == 0 ? QSize() : SkinSize(id); }

}  // namespace km730s
