#include "response/GraphMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace km730s {
namespace {

const double kDecades = std::log10(kGraphMaxFreq / kGraphMinFreq);

// Rounds as printing with "%0.2f" and reading the text back does, so derived
// gains compare equal to the values a user would type.
double RoundTwoDecimals(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%0.2f", v);
  return std::strtod(text, nullptr);
}

// Truncates toward zero; non-finite or huge values (a 0 Hz band, an empty
// plot) saturate instead of being undefined.
int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::trunc(std::clamp(v, -1.0e6, 1.0e6)));
}

}  // namespace

PlotRect PlotRectFor(int clientWidth, int clientHeight) {
  const int dx = clientWidth / 20;
  const int dy = clientHeight / 20;
  return {dx, dy, clientWidth - dx, clientHeight - dy};
}

double FreqToX(const PlotRect& plot, double f) {
  return plot.left + plot.Width() * std::log10(f / kGraphMinFreq) / kDecades;
}

double ValueToY(const PlotRect& plot, double v, double yMin, double yMax) {
  if (v < yMin) return plot.bottom;
  if (v > yMax) return plot.top;
  return plot.bottom - plot.Height() * (v - yMin) / (yMax - yMin);
}

PixelPoint MarkerPosition(const PlotRect& plot, double gainDb, double freqHz) {
  const double x = FreqToX(plot, freqHz);
  const double y = (plot.top + plot.bottom) * 0.5 - plot.Height() * gainDb / kMarkerRangeDb;
  return {TruncToInt(x), TruncToInt(y)};
}

BandValues ValuesFromMarker(const PlotRect& plot, PixelPoint centre) {
  BandValues values;
  const double halfRange = kMarkerRangeDb / 2;
  if (plot.Width() <= 0 || plot.Height() <= 0) return {0.0, kGraphMinFreq};  // nothing to map onto
  const double gain = ((plot.top + plot.bottom) * 0.5 - centre.y) * halfRange / (plot.Height() * 0.5);
  values.gain = RoundTwoDecimals(std::clamp(gain, -halfRange, halfRange));
  const double freq = kGraphMinFreq * std::pow(10.0, kDecades * (centre.x - plot.left) / plot.Width());
  values.freq = std::trunc(std::clamp(freq, kGraphMinFreq, kGraphMaxFreq));
  return values;
}

}  // namespace km730s
