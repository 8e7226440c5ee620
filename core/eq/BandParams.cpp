/*
 * Converts a band to and from its ten-byte record and limits its fields. ReadBand and WriteBand
 * use the same offsets, so a change to one needs the same change in the other. Neither checks
 * ranges; that is left to ClampToRange.
 */
#include "eq/BandParams.h"

#include <algorithm>

#include "util/ByteIo.h"

namespace km730s {

void WriteBand(const BandParams& band, uint8_t* out) {
  PutI16(out, 0, band.frequency);
  PutI16(out, 2, band.gainStep);
  PutI16(out, 4, band.qStep);
  PutU8(out, 6, band.reserved1);
  PutU8(out, 7, band.reserved2);
  PutU8(out, 8, band.filterType);
  PutU8(out, 9, band.pad);
}

// A frequency of 25000 becomes 20000 and a gain step of -5 becomes 0. The type is unsigned, so it
// needs only an upper limit: 7 becomes kHighShelf. The reserved and pad bytes stay as they are.
void ClampToRange(BandParams& band) {
  band.frequency = static_cast<int16_t>(std::clamp<int>(band.frequency, kMinFrequency, kMaxFrequency));
  band.gainStep = static_cast<int16_t>(std::clamp<int>(band.gainStep, kMinGainStep, kMaxGainStep));
  band.qStep = static_cast<int16_t>(std::clamp<int>(band.qStep, kMinQStep, kMaxQStep));
  band.filterType = std::min<uint8_t>(band.filterType, kHighShelf);
}

BandParams ReadBand(const uint8_t* in) {
  BandParams band;
  band.frequency = GetI16(in, 0);
  band.gainStep = GetI16(in, 2);
  band.qStep = GetI16(in, 4);
  band.reserved1 = GetU8(in, 6);
  band.reserved2 = GetU8(in, 7);
  band.filterType = GetU8(in, 8);
  band.pad = GetU8(in, 9);
  return band;
}

}  // namespace km730s
