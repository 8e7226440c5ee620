#pragma once
// Mouse and nudge handling of the chart's markers: selection, dragging within
// the plot and the notification sequence, without any windowing code.
#include <vector>

#include "response/GraphMapping.h"
#include "response/GraphMarker.h"

namespace km730s {

class GraphDragTool {
 public:
  // What the tool needs from its graph.
  class Sink {
   public:
    // UM_GRAPH_NOTIFY to the owner (only called when the tool has a target).
    virtual void NotifyOwner(int band, int dragging) = 0;
    // The graph's own handling of the notification: values from the marker.
    virtual void DeriveValues(int band) = 0;
    virtual void SetSelectedPoint(int band) = 0;
    virtual void Repaint() = 0;

   protected:
    ~Sink() = default;
  };

  // The plot rectangle and whether there is a notify target are fixed here.
  GraphDragTool(std::vector<GraphMarker>& markers, const PlotRect& plot, bool notifyOwner, Sink& sink);

  void Press(PixelPoint p, bool ctrl);
  void Move(PixelPoint p);  // a point inside the plot
  void Release(PixelPoint p);

  // Moves the selected markers one step; returns the current band index (-1 for none).
  int Nudge(int dx, int dy);
  void ClearCurrent() { currentIndex_ = -1; }

  bool ButtonDown() const { return buttonDown_; }
  bool MarkerHit() const { return markerHit_; }
  int CurrentIndex() const { return currentIndex_; }

 private:
  void MoveSelected(int dx, int dy);
  void Report(int band, int dragging);
  // Applies the press to the selection; returns the hit marker left selected, or null.
  GraphMarker* Select(PixelPoint p, bool ctrl);

  std::vector<GraphMarker>& markers_;
  PlotRect plot_;
  bool notifyOwner_;
  Sink& sink_;
  bool buttonDown_ = false;
  bool markerHit_ = false;
  int currentIndex_ = -1;
  PixelPoint last_;
};

}  // namespace km730s
