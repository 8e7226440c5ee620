#pragma once
// Pixel mappings of the response chart, shared by drawing and interaction.
// Plain arithmetic so it is tested without a display.
namespace km730s {

struct PlotRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PlotRect&) const = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct BandValues {
  double gain = 0.0;  // dB, two decimals
  double freq = 0.0;  // whole Hz
};

constexpr double kGraphMinFreq = 20.0;
constexpr double kGraphMaxFreq = 20000.0;
constexpr double kMarkerRangeDb = 30.0;  // markers always span 30 dB, 0 dB in the middle

// A margin of a twentieth of the client size on each side (integer division).
PlotRect PlotRectFor(int clientWidth, int clientHeight);

// Real column of frequency f on the 20 Hz..20 kHz log axis.
double FreqToX(const PlotRect& plot, double f);
// Real row of curve value v; values outside yMin..yMax sit on the top or bottom edge.
double ValueToY(const PlotRect& plot, double v, double yMin, double yMax);

// Marker centre of a band (truncated toward zero).
PixelPoint MarkerPosition(const PlotRect& plot, double gainDb, double freqHz);
// Band values of a marker centre, clamped to the axes.
BandValues ValuesFromMarker(const PlotRect& plot, PixelPoint centre);

}  // namespace km730s
