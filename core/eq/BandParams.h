#pragma once
// One equalizer band as the receiver and the preset files hold it.
#include <cstddef>
#include <cstdint>

namespace km730s {

constexpr int kBands = 10;         // bands per preset record set
constexpr int kEditableBands = 7;  // bands the panel edits and draws

enum FilterType : uint8_t { kPara = 0, kLowShelf = 1, kHighShelf = 2 };

// The ranges the editing controls keep a band's fields in.
constexpr int kMinFrequency = 20, kMaxFrequency = 20000;
constexpr int kMinGainStep = 0, kMaxGainStep = 30;
constexpr int kMinQStep = 2, kMaxQStep = 200;

struct BandParams {
  int16_t frequency = 0;  // Hz
  int16_t gainStep = 0;   // dB + 15, 0..30
  int16_t qStep = 0;      // Q in tenths, 2..200
  uint8_t reserved1 = 0;
  uint8_t reserved2 = 0;
  uint8_t filterType = 0;  // FilterType
  uint8_t pad = 0;

  bool operator==(const BandParams&) const = default;
};

constexpr std::size_t kBandParamsSize = 10;
static_assert(sizeof(BandParams) == kBandParamsSize, "BandParams must stay 10 bytes");

void WriteBand(const BandParams& band, uint8_t* out);  // kBandParamsSize bytes
BandParams ReadBand(const uint8_t* in);

// The whole-band copy of the editing paths: everything but reserved1 and pad.
inline void CopyBandValues(BandParams& to, const BandParams& from) {
  to.frequency = from.frequency;
  to.gainStep = from.gainStep;
  to.qStep = from.qStep;
  to.reserved2 = from.reserved2;
  to.filterType = from.filterType;
}

// The four fields the wire carries (frequency, Q, gain, type); the rest stays.
inline void CopyWireBand(BandParams& to, const BandParams& from) {
  to.frequency = from.frequency;
  to.qStep = from.qStep;
  to.gainStep = from.gainStep;
  to.filterType = from.filterType;
}

// Brings each field a band message carries into its range (values from a damaged file).
void ClampToRange(BandParams& band);

inline double GainDb(const BandParams& b) { return b.gainStep - 15.0; }
inline double QValue(const BandParams& b) { return b.qStep * 0.1; }

}  // namespace km730s
