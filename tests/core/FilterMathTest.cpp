// The response formulas on the 241-point grid and the summed curve of bands 1 to 7.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "response/FilterMath.h"

namespace km730s {
namespace {

using Bands = std::array<BandParams, kBands>;

// Turns readable units into the stored form: gain is kept as dB plus 15 and Q in tenths.
// Band(1000, 6, 20, kPara) therefore stores gain step 21 and means Q 2.0.
BandParams Band(int frequency, int gainDb, int qTenths, uint8_t type) {
  return {
      static_cast<int16_t>(frequency), static_cast<int16_t>(gainDb + 15), static_cast<int16_t>(qTenths), 0, 0, type, 0};
}

// Bands at 0 dB add exactly nothing to the sum, so a test that starts from here sees just the
// bands it sets itself.
Bands Flat() {
  Bands bands;
  bands.fill(Band(1000, 0, 20, kPara));
  return bands;
}

// With the other bands flat, the sum is the response of this one band.
Curve OneBand(const BandParams& band) {
  Bands bands = Flat();
  bands[0] = band;
  return SummedResponse(bands.data());
}

TEST(FrequencyGrid, ShapeAndPinnedEntries) {
  EXPECT_EQ(FrequencyGrid[0], 19.71);
  EXPECT_EQ(FrequencyGrid[76], 179.0);
  EXPECT_EQ(FrequencyGrid[136], 1000.0);
  EXPECT_EQ(FrequencyGrid[192], 5000.0);
  EXPECT_EQ(FrequencyGrid[240], 20000.0);
  for (std::size_t i = 1; i < kGridSize; ++i) EXPECT_LT(FrequencyGrid[i - 1], FrequencyGrid[i]) << i;
}

// A frequency halfway between two entries goes to the higher one: 1015 lies between 1000 and 1030
// and gives 137, while 1014.9 still gives 136. Anything beyond either end of the grid, negative
// values included, takes the end entry.
TEST(NearestGridIndex, Cases) {
  struct Case {
    double f;
    int index;
  };
  const Case cases[] = {{1000, 136}, {1010, 136},  {1015, 137},  {1014.9, 136}, {1030, 137}, {19.71, 0}, {5, 0},
                        {-100, 0},   {20000, 240}, {25000, 240}, {20.0, 0},     {20.02, 1},  {177, 76}};
  for (const Case& c : cases) EXPECT_EQ(NearestGridIndex(c.f), c.index) << c.f;
}

TEST(Response, ReferenceValues) {
  struct Case {
    BandParams band;
    std::size_t entry;
    double db;  // as published, six decimals
  };
  const Case cases[] = {
      {Band(1000, 6, 20, kPara), 136, 6.000000},        {Band(1000, 6, 20, kPara), 160, 1.133361},
      {Band(1000, 6, 20, kPara), 112, 1.135768},        {Band(100, 6, 7, kLowShelf), 0, 5.985407},
      {Band(100, 6, 7, kLowShelf), 64, 1.804427},       {Band(100, 6, 7, kLowShelf), 136, 0.001895},
      {Band(10000, -6, 7, kHighShelf), 216, -3.047936}, {Band(10000, -6, 7, kHighShelf), 240, -5.741504},
  };
  for (const Case& c : cases) {
    const Curve fast = OneBand(c.band);
    Bands bands = Flat();
    bands[0] = c.band;
    const Curve reference = SummedResponseReference(bands.data());
    // The published values have six decimals, so half a unit of the last is the closest match they
    // allow. The fast path is then held to the reference path far more tightly.
    EXPECT_NEAR(reference[c.entry], c.db, 5e-7) << c.band.frequency << " entry " << c.entry;
    EXPECT_NEAR(fast[c.entry], reference[c.entry], 1e-9);
  }
}

TEST(Response, PrimitivesMatchTheFormulas) {
  Curve peak, shelf;
  // The peak takes 1/Q, here for Q 2.0, while the shelf below takes Q itself. Both results are
  // also in the table of the test above.
  PeakResponse(1000, 6, 1.0 / 2.0, peak);
  EXPECT_NEAR(peak[160], 1.133361, 5e-7);
  ShelfResponse(100, kLowShelf, 6, 0.7, shelf);
  EXPECT_NEAR(shelf[64], 1.804427, 5e-7);
  // The curve still holds the values of the call before, so this also shows that a zero gain
  // overwrites every entry instead of returning early.
  ShelfResponse(100, kHighShelf, 0.0, 0.7, shelf);
  for (double v : shelf) EXPECT_EQ(v, 0.0);
}

TEST(Response, FlatBandsAreExactlyZero) {
  Bands bands = Flat();
  // Spreads the bands over frequencies from 40 to 18040 Hz, Q from 0.2 to 18.2 and the three
  // types, so that exact zero does not depend on one lucky setting.
  for (int b = 0; b < kEditableBands; ++b) bands[b] = Band(40 + 3000 * b, 0, 2 + 30 * b, static_cast<uint8_t>(b % 3));
  const Curve fast = SummedResponse(bands.data());
  const Curve reference = SummedResponseReference(bands.data());
  for (std::size_t i = 0; i < kGridSize; ++i) {
    EXPECT_EQ(fast[i], 0.0) << i;
    EXPECT_EQ(reference[i], 0.0) << i;
  }
}

// Whole curves are compared for exact equality, which holds only if both peaks use the same centre
// entry: 1010 snaps to 1000, 1015 to 1030, 30000 to the last entry, 10 and 19 to the first. A
// shelf uses its frequency as given, so 1010 and 1000 differ.
TEST(Response, PeakCentreSnapsToTheGridShelfDoesNot) {
  EXPECT_EQ(OneBand(Band(1010, 6, 20, kPara)), OneBand(Band(1000, 6, 20, kPara)));
  EXPECT_EQ(OneBand(Band(1015, 6, 20, kPara)), OneBand(Band(1030, 6, 20, kPara)));
  EXPECT_EQ(OneBand(Band(30000, 6, 20, kPara)), OneBand(Band(20000, 6, 20, kPara)));
  EXPECT_EQ(OneBand(Band(10, 6, 20, kPara)), OneBand(Band(19, 6, 20, kPara)));
  EXPECT_NE(OneBand(Band(1010, 6, 20, kLowShelf)), OneBand(Band(1000, 6, 20, kLowShelf)));
}

TEST(Response, HighQShelfOvershootsThePlottedRange) {
  // At Q 9.9 the shelf dips to about -19.6 dB, below its set gain of -15, and the result must not
  // be clamped.
  const Curve c = OneBand(Band(10000, -15, 99, kHighShelf));
  EXPECT_NEAR(c[240], -19.6, 0.1);
}

TEST(Response, BandsEightToTenNeverCount) {
  Bands bands = Flat();
  bands[0] = Band(1000, 6, 20, kPara);
  const Curve before = SummedResponse(bands.data());
  const Curve beforeReference = SummedResponseReference(bands.data());
  // At +12 dB these bands would plainly change the curve if either path counted them.
  for (int b = kEditableBands; b < kBands; ++b) bands[b] = Band(5000, 12, 5, kHighShelf);
  EXPECT_EQ(SummedResponse(bands.data()), before);
  EXPECT_EQ(SummedResponseReference(bands.data()), beforeReference);
}

TEST(Response, UnknownTypeContributesNothingAndQZeroCountsAsTwenty) {
  Bands bands = Flat();
  bands[0] = Band(1000, 6, 20, kPara);
  const Curve without = SummedResponse(bands.data());
  const Curve withoutReference = SummedResponseReference(bands.data());
  // The known types are 0 to 2, so 3 is the first unknown value and 255 the largest a byte can
  // hold.
  for (uint8_t type : {uint8_t{3}, uint8_t{255}}) {
    bands[1] = Band(200, 12, 10, type);
    EXPECT_EQ(SummedResponse(bands.data()), without) << int{type};
    EXPECT_EQ(SummedResponseReference(bands.data()), withoutReference) << int{type};
    Curve single;
    BandResponse(bands[1], single);
    for (double v : single) EXPECT_EQ(v, 0.0);
  }
  for (uint8_t type : {kPara, kLowShelf, kHighShelf}) {
    // The stored 20 means Q 2.0. A stored zero must not reach a division.
    EXPECT_EQ(OneBand(Band(300, 9, 0, type)), OneBand(Band(300, 9, 20, type))) << int{type};
  }
}

// The stored fields are 16-bit and may hold anything, so extreme, zero and negative values must
// give neither infinity nor NaN.
TEST(Response, OutOfRangeInputsStayFinite) {
  const int16_t frequencies[] = {-32768, -100, 0, 1, 32767};
  const int16_t gains[] = {-32768, -1, 31, 32767};
  const int16_t qs[] = {-32768, -1, 0, 1, 32767};
  for (uint8_t type : {kPara, kLowShelf, kHighShelf}) {
    for (int16_t f : frequencies) {
      for (int16_t g : gains) {
        for (int16_t q : qs) {
          Bands bands = Flat();
          bands[0] = {f, g, q, 0, 0, type, 0};
          // A second identical band checks the sum of two extreme responses as well as one alone.
          bands[1] = {f, g, q, 0, 0, type, 0};
          for (const Curve& c : {SummedResponse(bands.data()), SummedResponseReference(bands.data())}) {
            for (double v : c) ASSERT_TRUE(std::isfinite(v)) << f << " " << g << " " << q << " " << int{type};
          }
        }
      }
    }
  }
}

TEST(Response, FastPathEqualsReferenceOnRandomBands) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(730);
  std::uniform_int_distribution<int> frequency(20, 20000), gain(0, 30), q(2, 200), type(0, 2), count(1, 7);
  double worst = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Bands bands = Flat();
    // One to seven bands are random and the others stay flat, which covers partly used presets
    // too.
    const int n = count(random);
    for (int b = 0; b < n; ++b) {
      bands[b] = {static_cast<int16_t>(frequency(random)),
                  static_cast<int16_t>(gain(random)),
                  static_cast<int16_t>(q(random)),
                  0,
                  0,
                  static_cast<uint8_t>(type(random)),
                  0};
    }
    const Curve fast = SummedResponse(bands.data());
    const Curve reference = SummedResponseReference(bands.data());
    for (std::size_t i = 0; i < kGridSize; ++i) worst = std::max(worst, std::abs(fast[i] - reference[i]));
  }
  // One check on the largest difference over all trials and grid entries.
  EXPECT_LT(worst, 1e-9);
}

}  // namespace
}  // namespace km730s
