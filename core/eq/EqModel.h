#pragma once
// The panel's copy of both channels' equalizer state, with the link record
// that a preset file stores beside it. One owner (the UI thread in the panel).
#include <array>
#include <cstddef>
#include <cstdint>

#include "eq/BandParams.h"
#include "link/LinkState.h"

namespace km730s {

constexpr int kChannels = 2;
constexpr int kSlots = 10;

struct PresetBank {
  std::array<BandParams, kSlots * kBands> presets{};
  std::array<BandParams, kSlots * kBands> referencePresets{};
  std::array<BandParams, kBands> liveBands{};
  int32_t currentPreset = 0;
  std::array<int32_t, kEditableBands> bypassSavedGain{};
  std::array<uint8_t, 28> tail{};

  BandParams& Preset(int slot, int band) { return presets[slot * kBands + band]; }
  const BandParams& Preset(int slot, int band) const { return presets[slot * kBands + band]; }
  BandParams& Reference(int slot, int band) { return referencePresets[slot * kBands + band]; }
  const BandParams& Reference(int slot, int band) const { return referencePresets[slot * kBands + band]; }

  bool operator==(const PresetBank&) const = default;
};

constexpr std::size_t kPresetBankSize = 2160;
constexpr std::size_t kBankLiveBandsOffset = 2000;
constexpr std::size_t kBankCurrentPresetOffset = 2100;
constexpr std::size_t kBankBypassOffset = 2104;
constexpr std::size_t kBankTailOffset = 2132;
static_assert(kBankLiveBandsOffset == 2 * kSlots * kBands * kBandParamsSize);
static_assert(kBankCurrentPresetOffset == kBankLiveBandsOffset + kBands * kBandParamsSize);
static_assert(kBankTailOffset == kBankBypassOffset + 4 * kEditableBands);
static_assert(kBankTailOffset + std::tuple_size_v<decltype(PresetBank::tail)> == kPresetBankSize);

void WriteBank(const PresetBank& bank, uint8_t* out);  // kPresetBankSize bytes
PresetBank ReadBank(const uint8_t* in);

// ChannelSelection values.
enum ChannelSelection : int { kSelectA = 1, kSelectB = 2, kSelectLinked = 3 };

// The factory reference contents of bands 1 to 7 per slot (frequency, gainStep, qStep).
struct FactoryBand {
  int16_t frequency, gainStep, qStep;
};
extern const std::array<std::array<FactoryBand, kEditableBands>, kSlots> kFactoryTable;

class EqModel {
 public:
  std::array<PresetBank, kChannels> banks{};  // 0 = A, 1 = B
  LinkState link;
  int channelSelection = kSelectA;

  PresetBank& Bank(int channel) { return banks[channel]; }
  const PresetBank& Bank(int channel) const { return banks[channel]; }

  // Whether edits address the channel (0 = A, 1 = B) under the current selection.
  bool Addresses(int channel) const { return channelSelection == kSelectLinked || channelSelection == channel + 1; }
  // The channel whose values the controls show: B for selection 2, else A.
  int ShownChannel() const { return channelSelection == kSelectB ? 1 : 0; }

  void InitFactoryPresets();
  void SyncFromReference();
  void CommitLiveBands(int slot);
};

}  // namespace km730s
