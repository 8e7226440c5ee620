/*
 * Turns presses, moves and releases into marker selection, pixel shifts and reports. Press picks a
 * marker and anchors last_; Move and Release shift the selected markers by the distance from
 * last_, and do nothing without a Press. Nudge shifts without reporting, which is left to its
 * caller. The marker vector is borrowed and must outlive the tool.
 */
#include "response/GraphDragTool.h"

#include <algorithm>

namespace km730s {

GraphDragTool::GraphDragTool(std::vector<GraphMarker>& markers, const PlotRect& plot, bool notifyOwner, Sink& sink)
    : markers_(markers), plot_(plot), notifyOwner_(notifyOwner), sink_(sink) {
  for (GraphMarker& m : markers_) m.selected = false;
}

GraphMarker* GraphDragTool::Select(PixelPoint p, bool ctrl) {
  auto hit = std::find_if(markers_.begin(), markers_.end(), [p](const GraphMarker& m) { return m.Hit(p); });
  if (hit == markers_.end()) {
    if (!ctrl) {
      for (GraphMarker& m : markers_) m.selected = false;
      currentIndex_ = -1;
    }
    return nullptr;
  }
  if (ctrl) {
    hit->selected = !hit->selected;
    // Toggling a marker off returns null, so Press treats it as a miss and no drag begins.
    currentIndex_ = hit->selected ? hit->band : -1;
    return hit->selected ? &*hit : nullptr;
  }
  // Pressing a marker that is already selected keeps the group, so it can be dragged together.
  if (!hit->selected) {
    for (GraphMarker& m : markers_) m.selected = false;
    hit->selected = true;
  }
  currentIndex_ = hit->band;
  return &*hit;
}

void GraphDragTool::Press(PixelPoint p, bool ctrl) {
  GraphMarker* hit = Select(p, ctrl);
  buttonDown_ = true;
  last_ = p;
  markerHit_ = hit != nullptr;
  if (!hit) return;
  hit->limits = plot_;
  const int band = hit->band;
  Report(band, 0);
  sink_.SetSelectedPoint(band);
  // No repaint: the owner's handling recomputes and repaints.
}

void GraphDragTool::Move(PixelPoint p) {
  if (!buttonDown_ || !markerHit_) return;
  // A pointer past the edge counts as on it: with right 760 and last_.x 750, a pointer at 900
  // shifts by 10.
  const PixelPoint clamped{std::clamp(p.x, plot_.left, plot_.right), std::clamp(p.y, plot_.top, plot_.bottom)};
  MoveSelected(clamped.x - last_.x, clamped.y - last_.y);
  last_ = clamped;
  Report(currentIndex_, 1);
}

void GraphDragTool::Release(PixelPoint p) {
  if (!buttonDown_) return;
  buttonDown_ = false;
  if (!markerHit_) {
    sink_.SetSelectedPoint(-1);
    sink_.Repaint();
    return;
  }
  MoveSelected(p.x - last_.x, p.y - last_.y);
  last_ = p;
  Report(currentIndex_, 0);
}

int GraphDragTool::Nudge(int dx, int dy) {
  MoveSelected(dx, dy);
  return currentIndex_;
}

void GraphDragTool::MoveSelected(int dx, int dy) {
  for (GraphMarker& m : markers_) {
    // Each marker takes or refuses the shift by its own limits, so one may stay while others move.
    if (m.selected) m.MoveBy(dx, dy);
  }
}

// The owner hears first, so the values it reads are those of the previous report.
void GraphDragTool::Report(int band, int dragging) {
  if (notifyOwner_) sink_.NotifyOwner(band, dragging);
  sink_.DeriveValues(band);
}

}  // namespace km730s
