/*
 * Computes the chart's grid lines and labels as data, without painting. BuildGrid lays down the
 * left and bottom axes, the inner dB rows, the top edge and then the frequency columns. The column
 * frequencies come from FrequencyLines, which holds the axis rules and knows no pixels;
 * AddFreqGrid turns them into columns. Nothing is kept between calls, so a new size or dB range
 * needs a fresh BuildGrid.
 */
#include "response/GraphGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace km730s {
namespace {

constexpr double kEpsilon = 1e-6;
constexpr int kDbLabelOffsetX = -25;
constexpr int kDbLabelOffsetY = -8;
constexpr int kFreqLabelOffsetY = -5;

std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FreqLabel(double f) {
  // Both steps drop fractions: 10000 becomes "10k", and 1500 would become "1k".
  const int value = static_cast<int>(f);
  return value >= 1000 ? Format("%dk", value / 1000) : Format("%d", value);
}

// Fraction of the log axis between two frequencies: 100 to 200 Hz is 0.301 / 3, about 0.1003.
double Share(double lower, double upper) {
  return std::log10(upper / lower) / std::log10(kGraphMaxFreq / kGraphMinFreq);
}

// Intervals wider than a tenth of the axis get evenly spaced extra lines.
void AddSubdivisions(std::vector<double> bounds, std::vector<FreqLine>& lines) {
  // The axis ends are added so that the outermost intervals are measured too. Sorting is needed
  // because the lines arrive grouped by kind, and unique drops the second 20 kHz.
  bounds.push_back(kGraphMinFreq);
  bounds.push_back(kGraphMaxFreq);
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const double lower = bounds[i];
    const double upper = bounds[i + 1];
    const double share = Share(lower, upper);
    if (share < 0.1) continue;
    // On this axis 100-200, 1000-2000 and 10000-20000 Hz just pass 0.1 and are halved, giving
    // lines at 150, 1500 and 15000 Hz. 20-30 Hz is about 0.059 and gets none. The steps are even
    // in Hz, not in pixels.
    const int parts = share < 0.15 ? 2 : share < 0.2 ? 4 : 6;
    const double step = (upper - lower) / parts;
    for (int j = 1; j < parts; ++j) lines.push_back({lower + j * step, FreqLineKind::kSubdivision, {}});
  }
}

GridItem Line(GridPen pen, PixelPoint from, PixelPoint to) { return {{pen, from, to}, true, {}, false}; }

GridItem Label(PixelPoint topLeft, std::string text, bool opaque) {
  return {{}, false, {topLeft, std::move(text), opaque}, true};
}

void AddDbGrid(const PlotRect& plot, double yMin, double yMax, std::vector<GridItem>& items) {
  const double step = plot.Height() * 0.1;
  for (int k = 1; k <= 9; ++k) {
    const int y = static_cast<int>(std::trunc(plot.bottom - k * step));
    GridItem item = Line(GridPen::kMajor, {plot.left, y}, {plot.right, y});
    // Labels truncate toward zero: for a range of -12 to 12 the first row stands for -9.6 and
    // reads -9.
    const int value = static_cast<int>(std::trunc(yMin + k * (yMax - yMin) * 0.1));
    item.label = {{plot.left + kDbLabelOffsetX, y + kDbLabelOffsetY}, Format("%d", value), true};
    item.hasLabel = true;
    items.push_back(item);
  }
}

void AddFreqGrid(const PlotRect& plot, std::vector<GridItem>& items) {
  for (const FreqLine& line : FrequencyLines()) {
    // The end of the axis is pinned to the right edge, so rounding in FreqToX cannot put it a
    // column short.
    const int x = line.freq >= kGraphMaxFreq ? plot.right : static_cast<int>(std::trunc(FreqToX(plot, line.freq)));
    GridItem item =
        Line(line.kind == FreqLineKind::kMajor ? GridPen::kMajor : GridPen::kMinor, {x, plot.bottom}, {x, plot.top});
    if (!line.label.empty()) {
      item.label = {{x, plot.bottom + kFreqLabelOffsetY}, line.label, false};
      item.hasLabel = true;
    }
    items.push_back(item);
  }
}

}  // namespace

std::vector<FreqLine> FrequencyLines() {
  // The first and last powers of ten on the axis: 20 Hz gives 100 and 20 kHz gives 10000, so
  // decades is 2. Rounding, rather than a cast, keeps a result just under 2 from becoming 1.
  const double f1 = std::pow(10.0, std::ceil(std::log10(kGraphMinFreq)));
  const double f2 = std::pow(10.0, std::floor(std::log10(kGraphMaxFreq)));
  const int decades = static_cast<int>(std::lround(std::log10(f2 / f1)));

  std::vector<FreqLine> lines;
  lines.push_back({f1, FreqLineKind::kMajor, Format("%d", static_cast<int>(f1))});
  for (int k = 1; k <= decades; ++k) {
    const double f = f1 * std::pow(10.0, k);
    lines.push_back({f, FreqLineKind::kMajor, FreqLabel(f)});
  }
  lines.push_back({kGraphMaxFreq, FreqLineKind::kMajor, Format("%dk", static_cast<int>(kGraphMaxFreq) / 1000)});

  // Steps down from 100 Hz by tenths, giving 90 to 30 Hz. The epsilon keeps out a line on the axis
  // start itself.
  for (int j = 1; f1 - j * f1 / 10 > kGraphMinFreq + kEpsilon; ++j) {
    lines.push_back({f1 - j * f1 / 10, FreqLineKind::kMinor, {}});
  }
  for (int k = 0; k < decades; ++k) {
    const double base = f1 * std::pow(10.0, k);
    for (int m = 2; m <= 9; ++m) lines.push_back({m * base, FreqLineKind::kMinor, {}});
  }
  // With the axis ending at 20 kHz the first candidate is already the edge, so this adds nothing.
  for (int j = 1; f2 + j * f2 < kGraphMaxFreq - kEpsilon; ++j) {
    lines.push_back({f2 + j * f2, FreqLineKind::kMinor, {}});
  }

  std::vector<double> bounds;
  // The frequencies are copied because AddSubdivisions appends to lines while it walks the bounds.
  for (const FreqLine& line : lines) bounds.push_back(line.freq);
  AddSubdivisions(std::move(bounds), lines);
  return lines;
}

std::vector<GridItem> BuildGrid(const PlotRect& plot, double yMin, double yMax) {
  std::vector<GridItem> items;
  items.push_back(Line(GridPen::kMajor, {plot.left, plot.bottom}, {plot.left, plot.top}));
  items.push_back(Line(GridPen::kMajor, {plot.left, plot.bottom}, {plot.right, plot.bottom}));
  AddDbGrid(plot, yMin, yMax, items);
  items.push_back(Line(GridPen::kMajor, {plot.left, plot.top}, {plot.right, plot.top}));
  const PixelPoint topLabel{plot.left + kDbLabelOffsetX, plot.top + kDbLabelOffsetY};
  items.push_back(Label(topLabel, Format("%d(dB)", static_cast<int>(std::trunc(yMax))), true));
  items.push_back(Label({plot.left + kDbLabelOffsetX, plot.bottom + kDbLabelOffsetY}, "-15", true));
  AddFreqGrid(plot, items);
  return items;
}

}  // namespace km730s
