#pragma once
// One numbered band marker of the response chart.
#include <string>

#include "response/GraphMapping.h"

namespace km730s {

struct GraphMarker {
  static constexpr int kDrawRadius = 8;
  static constexpr int kHitHalfWidth = 20;
  static constexpr int kHitHalfHeight = 10;

  int band = 0;        // band index, 0-based
  std::string number;  // "1".."n", 1 + band index, as drawn
  PixelPoint centre;
  bool selected = false;
  PlotRect limits;  // the centre stays inside, edges included

  static GraphMarker Create(int band, PixelPoint centre, const PlotRect& limits) {
    return {band, std::to_string(band + 1), centre, false, limits};
  }

  // Left and top edges inside, right and bottom outside.
  bool Hit(PixelPoint p) const {
    return p.x >= centre.x - kHitHalfWidth && p.x < centre.x + kHitHalfWidth && p.y >= centre.y - kHitHalfHeight &&
           p.y < centre.y + kHitHalfHeight;
  }

  // A move that would take the centre out of its limits is not made at all.
  bool MoveBy(int dx, int dy) {
    const PixelPoint to{centre.x + dx, centre.y + dy};
    if (to.x < limits.left || to.x > limits.right || to.y < limits.top || to.y > limits.bottom) return false;
    centre = to;
    return true;
  }
};

}  // namespace km730s
