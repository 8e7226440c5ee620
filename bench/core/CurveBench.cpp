// The summed curve of seven bands: the chart's fast path beside the plain
// band-by-band evaluation of the formulas, in the same run.
#include <benchmark/benchmark.h>

#include <array>

#include "eq/BandParams.h"
#include "response/FilterMath.h"

namespace {

using km730s::BandParams;

// Seven active bands of all three kinds, as an edited preset has them.
std::array<BandParams, km730s::kBands> SevenBands() {
  std::array<BandParams, km730s::kBands> bands{};
  const int values[7][4] = {{40, 3, 8, 1},     {130, 21, 9, 0},  {400, 12, 10, 0}, {3000, 19, 5, 0},
                            {8310, 17, 10, 0}, {10000, 9, 7, 2}, {1900, 7, 10, 0}};
  for (int b = 0; b < 7; ++b) {
    bands[b].frequency = static_cast<int16_t>(values[b][0]);
    bands[b].gainStep = static_cast<int16_t>(values[b][1]);
    bands[b].qStep = static_cast<int16_t>(values[b][2]);
    bands[b].filterType = static_cast<uint8_t>(values[b][3]);
  }
  return bands;
}

void BM_SummedCurveFast(benchmark::State& state) {
  auto bands = SevenBands();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bands);
    benchmark::DoNotOptimize(km730s::SummedResponse(bands.data()));
  }
}
BENCHMARK(BM_SummedCurveFast)->Unit(benchmark::kMicrosecond);

void BM_SummedCurveReference(benchmark::State& state) {
  auto bands = SevenBands();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bands);
    benchmark::DoNotOptimize(km730s::SummedResponseReference(bands.data()));
  }
}
BENCHMARK(BM_SummedCurveReference)->Unit(benchmark::kMicrosecond);

}  // namespace
