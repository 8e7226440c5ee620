#pragma once
// Magnitude response of the equalizer bands on the fixed 241-point grid:
// one biquad per band at 96 kHz, peaking and shelving cookbook forms.
#include <array>
#include <cstddef>

#include "eq/BandParams.h"

namespace km730s {

constexpr std::size_t kGridSize = 241;
using Curve = std::array<double, kGridSize>;

extern const std::array<double, kGridSize> FrequencyGrid;

constexpr double kKp = 6.544985e-5;          // centre of a peaking band
constexpr double kKe = 3.1415926 / 48000.0;  // shelf corners and evaluation

int NearestGridIndex(double f);
void PeakResponse(double f, double g, double bw, Curve& curve);
void ShelfResponse(double f, int kind, double g, double q, Curve& curve);

// Curve of one band by its type; a type outside 0..2 is flat, a qStep of 0 counts as 20.
void BandResponse(const BandParams& band, Curve& curve);

// Sum of bands 1 to 7 (the first kEditableBands entries), the chart's curve.
Curve SummedResponse(const BandParams* bands);

// The same sum evaluated straight from the formulas, band by band; kept as the
// reference the fast path is checked and measured against.
Curve SummedResponseReference(const BandParams* bands);

}  // namespace km730s
