#pragma once
// The chart's static layer as data: grid lines and labels for a plot
// rectangle and a dB range, in drawing order. Kept apart from the painting
// so the axis rules are tested without a display.
#include <string>
#include <vector>

#include "response/GraphMapping.h"

namespace km730s {

enum class GridPen { kMajor, kMinor };

struct GridLine {
  GridPen pen = GridPen::kMajor;
  PixelPoint from;
  PixelPoint to;
};

struct GridLabel {
  PixelPoint topLeft;
  std::string text;
  bool opaque = false;  // drawn on a box of the background colour
};

// One step of the drawing order: a line, optionally followed by its label.
struct GridItem {
  GridLine line;
  bool hasLine = true;
  GridLabel label;
  bool hasLabel = false;
};

enum class FreqLineKind { kMajor, kMinor, kSubdivision };

struct FreqLine {
  double freq = 0.0;
  FreqLineKind kind = FreqLineKind::kMajor;
  std::string label;  // empty: none
};

// Vertical lines of the 20 Hz..20 kHz axis in drawing order: majors (with the
// right edge), minors, then the subdivisions of wide intervals.
std::vector<FreqLine> FrequencyLines();

// Everything the static layer draws, in order: frame, dB grid and labels,
// top frame and its labels, frequency grid and labels.
std::vector<GridItem> BuildGrid(const PlotRect& plot, double yMin, double yMax);

}  // namespace km730s
