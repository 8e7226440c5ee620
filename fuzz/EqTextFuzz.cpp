// An equalizer text from any bytes (a file users pick): it is refused or its
// bands are ones a band holds, and what the bands export to reads back as
// the same bands, with nothing to report.
#include <string_view>

#include "eq/EqText.h"
#include "fuzz/FuzzCheck.h"

namespace km730s::fuzz {
namespace {

SevenBands Present() {
  SevenBands bands{};
  for (int b = 0; b < kEditableBands; ++b) bands[b] = {static_cast<int16_t>(100 * (b + 1)), 18, 10, 0, 0, kPara, 0};
  return bands;
}

bool Holdable(const BandParams& band) {
  return band.frequency >= 20 && band.frequency <= 20000 && band.gainStep >= 0 && band.gainStep <= 30 &&
         band.qStep >= 2 && band.qStep <= 200 && band.filterType <= kHighShelf;
}

void CheckText(std::string_view text) {
  const EqImport import = ParseEqText(text, Present());
  FUZZ_CHECK(import.ok == (import.error == EqError::kNone));
  if (!import.ok) {
    FUZZ_CHECK(!DescribeError(import).empty());
    return;
  }
  for (const BandParams& band : import.bands) FUZZ_CHECK(Holdable(band));
  for (const EqImportNote& note : import.notes) FUZZ_CHECK(!DescribeNote(import, note).empty());
  for (EqFormat format : {EqFormat::kFilters, EqFormat::kJson}) {
    const EqImport again = ParseEqText(WriteEqText(import.bands, 1, format), Present());
    FUZZ_CHECK(again.ok && again.notes.empty() && again.bands == import.bands);
  }
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  km730s::fuzz::CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
