/*
 * Converts between fader positions and the y of the thumb centre, and applies this to a grab of
 * the thumb and its moves. With range 0 to 100, height 120, thumb 20 and no margins, the travel is
 * 100 and position 25 maps to y 35.
 */
#include "controls/FaderGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace km730s {

int FaderGeometry::PositionToY(int position) const {
  const int span = maximum_ - minimum_;
  // An empty range keeps the thumb at the top instead of dividing by zero.
  const double fraction = span == 0 ? 0.0 : static_cast<double>(position - minimum_) / span;
  return topMargin_ + static_cast<int>(fraction * Travel()) + thumbHalf();
}

int FaderGeometry::YToPosition(int y) const {
  const int travel = Travel();
  if (travel <= 0) return minimum_;
  const double fraction = static_cast<double>(y - thumbHalf() - topMargin_) / travel;
  return static_cast<int>(fraction * (maximum_ - minimum_) + minimum_);
}

int FaderGeometry::ClampY(int y) const {
  y = std::min(y, height_ - bottomMargin_ - thumbHalf());
  // Applied last, so the top limit wins on a track too short for the thumb.
  return std::max(y, topMargin_ + thumbHalf());
}

int FaderGeometry::ClampPosition(int position) const { return std::max(std::min(position, maximum_), minimum_); }

void FaderDrag::Begin(const FaderGeometry& geometry, int position, int y) {
  const int d = y - geometry.PositionToY(position);
  offset_ = std::abs(d) <= geometry.thumbHalf() ? d : 0;
}

int FaderDrag::Move(const FaderGeometry& geometry, int position, int y, bool& moved) const {
  const int p = geometry.ClampY(y - offset_);
  // Compared in pixels because several positions can share one: with range 0 to 1000 over 100
  // pixels of travel, a still pointer would otherwise turn 255 into 250.
  moved = p != geometry.PositionToY(position);
  if (!moved) return position;
  return geometry.ClampPosition(geometry.YToPosition(p));
}

}  // namespace km730s
