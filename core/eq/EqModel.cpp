/*
 * Holds the factory values, builds the start-up state from them and converts a bank to and from
 * its fixed 2160-byte image. InitFactoryPresets fills the reference slots first, and
 * SyncFromReference then copies them into the stored slots and live bands. CommitLiveBands later
 * carries live bands into a slot of the selected channel and leaves the reference alone, so Reset
 * still has its source.
 */
#include "eq/EqModel.h"

#include <cstring>

#include "util/ByteIo.h"

namespace km730s {

// Bands 1 to 7 of each slot as frequency / gainStep / qStep; identical for A and B.
const std::array<std::array<FactoryBand, kEditableBands>, kSlots> kFactoryTable = {{
    {{{50, 15, 20}, {200, 15, 20}, {500, 15, 20}, {1000, 15, 20}, {1500, 15, 20}, {3000, 15, 20}, {5000, 15, 20}}},
    {{{40, 3, 8}, {130, 21, 9}, {400, 15, 10}, {3000, 15, 10}, {8310, 17, 10}, {10000, 15, 10}, {1900, 7, 10}}},
    {{{40, 10, 6}, {130, 15, 10}, {400, 15, 10}, {3000, 17, 7}, {5000, 15, 10}, {10000, 18, 10}, {15000, 10, 10}}},
    {{{50, 9, 8}, {100, 18, 10}, {400, 13, 2}, {3000, 18, 5}, {5000, 12, 10}, {10000, 20, 10}, {15000, 11, 10}}},
    {{{50, 4, 6}, {130, 22, 10}, {500, 11, 5}, {1800, 13, 10}, {4000, 17, 8}, {10000, 19, 10}, {15000, 8, 10}}},
    {{{40, 2, 6}, {130, 22, 8}, {1350, 10, 10}, {3000, 18, 6}, {6600, 11, 10}, {10000, 14, 10}, {15000, 13, 10}}},
    {{{50, 7, 8}, {130, 23, 10}, {500, 13, 5}, {1800, 12, 10}, {3000, 20, 10}, {10000, 21, 10}, {15000, 8, 10}}},
    {{{50, 11, 8}, {100, 15, 10}, {400, 12, 5}, {3000, 19, 5}, {5000, 12, 10}, {10000, 20, 10}, {15000, 10, 10}}},
    {{{50, 5, 8}, {110, 23, 10}, {500, 10, 2}, {1800, 16, 10}, {3000, 21, 12}, {10000, 18, 12}, {13000, 11, 10}}},
    {{{50, 10, 8}, {110, 17, 10}, {500, 14, 5}, {1500, 13, 10}, {3000, 19, 10}, {10000, 21, 12}, {13000, 8, 10}}},
}};

// Fields go to fixed offsets rather than as a copy of the struct, so the image does not depend on
// how the compiler lays it out. The reference slots start at 1000, after 100 bands of 10 bytes:
// band index 3 of slot 2 lies at 1000 + 23 * 10 = 1230. The buffer's length is not checked.
void WriteBank(const PresetBank& bank, uint8_t* out) {
  for (std::size_t i = 0; i < bank.presets.size(); ++i) WriteBand(bank.presets[i], out + i * kBandParamsSize);
  for (std::size_t i = 0; i < bank.referencePresets.size(); ++i)
    WriteBand(bank.referencePresets[i], out + 1000 + i * kBandParamsSize);
  for (std::size_t i = 0; i < bank.liveBands.size(); ++i)
    WriteBand(bank.liveBands[i], out + kBankLiveBandsOffset + i * kBandParamsSize);
  PutI32(out, kBankCurrentPresetOffset, bank.currentPreset);
  for (std::size_t i = 0; i < bank.bypassSavedGain.size(); ++i)
    PutI32(out, kBankBypassOffset + 4 * i, bank.bypassSavedGain[i]);
  // The tail is carried as raw bytes, so reading a bank and writing it again keeps them.
  std::memcpy(out + kBankTailOffset, bank.tail.data(), bank.tail.size());
}

// Must mirror WriteBank offset for offset. Values are taken as stored, with no range check, so
// currentPreset needs an IsSlot test before it is used as an index.
PresetBank ReadBank(const uint8_t* in) {
  PresetBank bank;
  for (std::size_t i = 0; i < bank.presets.size(); ++i) bank.presets[i] = ReadBand(in + i * kBandParamsSize);
  for (std::size_t i = 0; i < bank.referencePresets.size(); ++i)
    bank.referencePresets[i] = ReadBand(in + 1000 + i * kBandParamsSize);
  for (std::size_t i = 0; i < bank.liveBands.size(); ++i)
    bank.liveBands[i] = ReadBand(in + kBankLiveBandsOffset + i * kBandParamsSize);
  bank.currentPreset = GetI32(in, kBankCurrentPresetOffset);
  for (std::size_t i = 0; i < bank.bypassSavedGain.size(); ++i)
    bank.bypassSavedGain[i] = GetI32(in, kBankBypassOffset + 4 * i);
  std::memcpy(bank.tail.data(), in + kBankTailOffset, bank.tail.size());
  return bank;
}

// Gives both banks the same reference. The link fields not named here, currentPreset and
// bypassSavedGain keep what they held.
void EqModel::InitFactoryPresets() {
  link.connected = 0;
  link.gain = {0, 0};
  link.feedback = {0, 0};
  link.deviceAddress = 1;
  link.connectPending = 0;
  for (PresetBank& bank : banks) {
    for (int slot = 0; slot < kSlots; ++slot) {
      // Bands 8 to 10 are not in the factory table; they get 50 Hz, step 15 (0 dB) and Q step 20
      // (Q 2.0) in every slot.
      for (int b = kEditableBands; b < kBands; ++b) {
        BandParams& band = bank.Reference(slot, b);
        band.frequency = 50;
        band.gainStep = 15;
        band.qStep = 20;
      }
      for (int b = 0; b < kEditableBands; ++b) {
        BandParams& band = bank.Reference(slot, b);
        band.frequency = kFactoryTable[slot][b].frequency;
        band.gainStep = kFactoryTable[slot][b].gainStep;
        band.qStep = kFactoryTable[slot][b].qStep;
      }
    }
    for (BandParams& band : bank.referencePresets) {
      band.filterType = kPara;
      band.reserved1 = 0;
      band.reserved2 = 0;
    }
  }
  // Has to come last, since it copies the reference filled above.
  SyncFromReference();
}

// Assigning a band copies the whole struct, pad included, so pad is saved before and put back
// after each copy.
void EqModel::SyncFromReference() {
  for (PresetBank& bank : banks) {
    for (std::size_t i = 0; i < bank.presets.size(); ++i) {
      const uint8_t pad = bank.presets[i].pad;  // the start-up copy leaves pad alone
      bank.presets[i] = bank.referencePresets[i];
      bank.presets[i].pad = pad;
    }
    // The live bands start from slot 0 whatever currentPreset says.
    for (int b = 0; b < kBands; ++b) {
      const uint8_t pad = bank.liveBands[b].pad;
      bank.liveBands[b] = bank.Reference(0, b);
      bank.liveBands[b].pad = pad;
    }
  }
}

// Covers all ten bands, whereas LoadPresetBands brings back only the first seven. A selection
// outside 1..3 commits nothing.
void EqModel::CommitLiveBands(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  PresetBank& a = banks[0];
  PresetBank& b = banks[1];
  for (int band = 0; band < kBands; ++band) {
    switch (channelSelection) {
      case kSelectA:
        CopyBandValues(a.Preset(slot, band), a.liveBands[band]);
        break;
      case kSelectB:
        CopyBandValues(b.Preset(slot, band), b.liveBands[band]);
        break;
      case kSelectLinked:
        // Linked, A wins: B's live band is overwritten first, then both slots take A's values, so
        // the four copies agree afterwards.
        CopyBandValues(b.liveBands[band], a.liveBands[band]);
        CopyBandValues(a.Preset(slot, band), a.liveBands[band]);
        CopyBandValues(b.Preset(slot, band), a.Preset(slot, band));
        break;
      default:
        break;
    }
  }
}

}  // namespace km730s
