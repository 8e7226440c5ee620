// The chart's curve from any seven bands (as a file or the receiver may carry
// them): finite everywhere, and the fast path equal to the curve evaluated
// straight from the formulas.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "fuzz/FuzzCheck.h"
#include "response/FilterMath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s;
  FuzzedDataProvider in(data, size);
  std::array<BandParams, kBands> bands{};
  for (BandParams& b : bands) {
    b.frequency = in.ConsumeIntegral<int16_t>();
    b.gainStep = in.ConsumeIntegral<int16_t>();
    b.qStep = in.ConsumeIntegral<int16_t>();
    b.filterType = in.ConsumeIntegralInRange<uint8_t>(0, 3);
  }
  const Curve fast = SummedResponse(bands.data());
  const Curve reference = SummedResponseReference(bands.data());
  for (std::size_t i = 0; i < kGridSize; ++i) {
    FUZZ_CHECK(std::isfinite(fast[i]) && std::isfinite(reference[i]));
    // The two differ only by rounding: one logarithm of a product against a sum of logarithms.
    FUZZ_CHECK(std::abs(fast[i] - reference[i]) <= 1e-9 * std::max(1.0, std::abs(reference[i])));
  }
  return 0;
}
