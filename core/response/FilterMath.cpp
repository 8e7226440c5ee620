#include "response/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km730s {

// Twelve entries a row, 0-11, 12-23, ...
// clang-format off
const std::array<double, kGridSize> FrequencyGrid = {
    19.71, 20.31, 20.91, 21.51, 22.11, 22.71, 23.41, 24.11, 24.81, 25.5,  26.3,  27,
    27.8,  28.7,  29.5,  30.4,  31.3,  32.2,  33.1,  34.1,  35.1,  36.1,  37.2,  38.3,
    39.4,  40.5,  41.7,  42.9,  44.2,  45.5,  46.8,  48.2,  49.6,  51.1,  52.6,  54.1,
    55.7,  57.3,  59,    60.7,  62.5,  64.3,  66.2,  68.2,  70.2,  72.2,  74.3,  76.5,
    78.7,  81.1,  83.4,  85.9,  88.4,  91,    93.6,  96.4,  99.2,  102,   105,   108,
    111,   115,   118,   121,   125,   129,   132,   136,   140,   144,   149,   153,
    158,   162,   167,   172,   179,   182,   187,   193,   198,   204,   210,   216,
    223,   229,   236,   243,   250,   257,   265,   273,   281,   289,   297,   306,
    315,   324,   334,   344,   354,   364,   375,   386,   397,   409,   420,   433,
    445,   459,   472,   486,   500,   515,   530,   545,   561,   578,   595,   612,
    630,   648,   667,   687,   707,   728,   749,   771,   794,   817,   841,   866,
    891,   917,   944,   972,   1000,  1030,  1060,  1090,  1123,  1155,  1190,  1224,
    1260,  1297,  1335,  1374,  1414,  1456,  1498,  1542,  1587,  1634,  1682,  1731,
    1782,  1834,  1888,  1943,  2000,  2059,  2119,  2181,  2245,  2311,  2378,  2448,
    2520,  2594,  2670,  2748,  2828,  2911,  2997,  3084,  3175,  3268,  3364,  3462,
    3564,  3668,  3776,  3886,  4000,  4117,  4238,  4362,  4490,  4621,  4757,  4896,
    5000,  5187,  5339,  5496,  5657,  5823,  5993,  6169,  6350,  6536,  6727,  6924,
    7127,  7336,  7551,  7772,  8000,  8234,  8476,  8724,  8980,  9243,  9514,  9792,
    10079, 10374, 10679, 10992, 11314, 11645, 11987, 12338, 12699, 13071, 13454, 13849,
    14254, 14672, 15102, 15545, 16000, 16469, 16951, 17448, 17959, 18486, 19027, 19585,
    20000,
};
// clang-format on

namespace {

// Biquad coefficients, already divided by a0.
struct Section {
  double b0, b1, b2, a1, a2;
};

// Two grid entries side by side: the grid loop of the summed curve runs on
// pairs (SSE2 on x86-64; other targets lower it to scalar code).
using Pair = double __attribute__((vector_size(16)));
constexpr std::size_t kPairs = (kGridSize + 1) / 2;

// cos and sin of every evaluation frequency, in pairs: they depend only on the
// grid. The spare last lane holds w = 0 and is never read back.
struct GridTrig {
  std::array<Pair, kPairs> c{}, s{};
  GridTrig() {
    for (std::size_t i = 0; i < 2 * kPairs; ++i) {
      const double w = i < kGridSize ? FrequencyGrid[i] * kKe : 0.0;
      c[i / 2][i % 2] = std::cos(w);
      s[i / 2][i % 2] = std::sin(w);
    }
  }
};
const GridTrig& Trig() {
  static const GridTrig trig;
  return trig;
}

Section PeakSection(double f, double g, double bw) {
  const double f0 = FrequencyGrid[NearestGridIndex(f)];
  const double w0 = f0 * kKp;
  const double s = std::sin(w0), c = std::cos(w0);
  const double A = std::pow(10.0, g * 0.025);
  const double alpha = s * std::sinh(0.69314718 * bw * w0 / s);
  const double a0 = 1 + alpha / A;
  const double b1 = -2 * c / a0;
  return {(1 + alpha * A) / a0, b1, (1 - alpha * A) / a0, b1, (1 - alpha / A) / a0};
}

Section ShelfSection(double f, int kind, double g, double q) {
  const double w0 = f * kKe;
  const double s = std::sin(w0), c = std::cos(w0);
  const double A = std::pow(10.0, g * 0.025);
  const double T = std::sqrt(A) * s / q;
  if (kind == kLowShelf) {
    const double a0 = (A + 1) + (A - 1) * c + T;
    return {A * ((A + 1) - (A - 1) * c + T) / a0, 2 * A * ((A - 1) - (A + 1) * c) / a0,
            A * ((A + 1) - (A - 1) * c - T) / a0, -2 * ((A - 1) + (A + 1) * c) / a0, ((A + 1) + (A - 1) * c - T) / a0};
  }
  const double a0 = (A + 1) - (A - 1) * c + T;
  return {A * ((A + 1) + (A - 1) * c + T) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
          A * ((A + 1) + (A - 1) * c - T) / a0, 2 * ((A - 1) - (A + 1) * c) / a0, ((A + 1) - (A - 1) * c - T) / a0};
}

void Evaluate(const Section& k, Curve& curve) {
  for (std::size_t i = 0; i < kGridSize; ++i) {
    const double w = FrequencyGrid[i] * kKe;
    const double nr = k.b1 + (k.b0 + k.b2) * std::cos(w), ni = (k.b0 - k.b2) * std::sin(w);
    const double dr = k.a1 + (1 + k.a2) * std::cos(w), di = (1 - k.a2) * std::sin(w);
    curve[i] = 20 * std::log10(std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
  }
}

// A band's inputs held where the formulas stay finite: values from a file or
// the receiver may lie outside the editing ranges.
struct BandInputs {
  bool flat;
  int type;
  double f, g, q;
};

BandInputs Inputs(const BandParams& band) {
  BandInputs in{};
  in.type = band.filterType;
  in.f = band.frequency;
  in.g = std::clamp(static_cast<double>(band.gainStep), 0.0, 30.0) - 15.0;
  in.q = (band.qStep > 0 ? band.qStep : 20) * 0.1;
  if (in.type == kLowShelf || in.type == kHighShelf) in.f = std::clamp(in.f, 1.0, 47999.0);
  in.flat = in.type > kHighShelf || in.g == 0.0;  // a 0 dB band is exactly flat
  return in;
}

Section SectionOf(const BandInputs& in) {
  return in.type == kPara ? PeakSection(in.f, in.g, 1.0 / in.q) : ShelfSection(in.f, in.type, in.g, in.q);
}

}  // namespace

int NearestGridIndex(double f) {
  std::size_t i = 0;
  while (i < kGridSize && FrequencyGrid[i] < f) ++i;
  if (i == kGridSize) return static_cast<int>(kGridSize - 1);
  if (i == 0) return 0;
  return FrequencyGrid[i] - f > f - FrequencyGrid[i - 1] ? static_cast<int>(i - 1) : static_cast<int>(i);
}

void PeakResponse(double f, double g, double bw, Curve& curve) { Evaluate(PeakSection(f, g, bw), curve); }

void ShelfResponse(double f, int kind, double g, double q, Curve& curve) {
  if (g == 0.0) {
    curve.fill(0.0);
    return;
  }
  Evaluate(ShelfSection(f, kind, g, q), curve);
}

void BandResponse(const BandParams& band, Curve& curve) {
  const BandInputs in = Inputs(band);
  if (in.flat) {
    curve.fill(0.0);
  } else if (in.type == kPara) {
    PeakResponse(in.f, in.g, 1.0 / in.q, curve);
  } else {
    ShelfResponse(in.f, in.type, in.g, in.q, curve);
  }
}

Curve SummedResponse(const BandParams* bands) {
  // Multiply the bands' power ratios and take one logarithm per entry: the
  // sum of the dB curves without 7 x 241 logarithms. Bands run in the outer
  // loop so the inner one walks the grid two entries at a time.
  std::array<Pair, kPairs> num, den;
  num.fill(Pair{1.0, 1.0});
  den.fill(Pair{1.0, 1.0});
  bool any = false;
  const GridTrig& trig = Trig();
  for (int b = 0; b < kEditableBands; ++b) {
    const BandInputs in = Inputs(bands[b]);
    if (in.flat) continue;
    any = true;
    const Section k = SectionOf(in);
    const double nc = k.b0 + k.b2, ns = k.b0 - k.b2, dc = 1 + k.a2, ds = 1 - k.a2;
    for (std::size_t i = 0; i < kPairs; ++i) {
      const Pair nr = k.b1 + nc * trig.c[i], ni = ns * trig.s[i];
      const Pair dr = k.a1 + dc * trig.c[i], di = ds * trig.s[i];
      num[i] *= nr * nr + ni * ni;
      den[i] *= dr * dr + di * di;
    }
  }
  Curve sum{};
  if (!any) return sum;
  // The natural logarithm is much cheaper than log10 in common C libraries; the
  // scale factor costs a rounding of about 1e-16 relative.
  constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;
  for (std::size_t i = 0; i < kGridSize; ++i) sum[i] = kDbPerNeper * std::log(num[i / 2][i % 2] / den[i / 2][i % 2]);
  return sum;
}

Curve SummedResponseReference(const BandParams* bands) {
  Curve sum{};
  Curve band;
  for (int b = 0; b < kEditableBands; ++b) {
    BandResponse(bands[b], band);
    for (std::size_t i = 0; i < kGridSize; ++i) sum[i] += band[i];
  }
  return sum;
}

}  // namespace km730s
