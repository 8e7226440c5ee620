#pragma once
// Typed replies of the receiver and their parsers. A parser takes the whole
// datagram text ("%...#"), checks the frame and reads its fields at fixed
// positions of the inner text; anything too short or out of range gives nothing.
// The appliers write a parsed reply into the model; only the model's owner
// thread runs them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "eq/BandParams.h"
#include "eq/EqModel.h"

namespace km730s {

using BandBlock = std::array<BandParams, kBands>;

// Z: the receiver's whole live state.
struct StatusReply {
  std::array<int, kChannels> echoValue{};
  std::array<int, kChannels> gain{};
  std::array<BandBlock, kChannels> liveBands{};
  std::array<uint8_t, kChannels> feedback{};
  std::array<int, kChannels> preset{};  // slot index 0..9
  int channelSelection = kSelectA;      // 1..3
  bool operator==(const StatusReply&) const = default;
};

// Y: the ten bands of one preset slot.
struct PresetReply {
  int channel = 0;  // 0 = A, 1 = B
  int slot = 0;     // 0..9
  BandBlock bands{};
  bool operator==(const PresetReply&) const = default;
};

// K: the two channel levels.
struct LevelReport {
  std::array<int, kChannels> level{};  // 0..255
  bool operator==(const LevelReport&) const = default;
};

// N: a change made on the device's front panel.
struct StateNotice {
  std::array<uint8_t, kChannels> feedback{};
  std::array<int, kChannels> preset{};  // slot index 0..9
  std::array<int, kChannels> gain{};
  bool operator==(const StateNotice&) const = default;
};

// L: the receiver's address after an address change.
struct AddressReply {
  std::string address;  // plain dotted decimal
  int port = 0;         // as received, leading digits of five characters
  std::string name;     // up to 7 characters
  std::string model;    // up to 7 characters
  bool operator==(const AddressReply&) const = default;
};

// Inner-text lengths the parsers need.
constexpr std::size_t kStatusReplyMinInner = 311;
constexpr std::size_t kPresetReplyMinInner = 111;
constexpr std::size_t kLevelReportMinInner = 9;
constexpr std::size_t kStateNoticeMinInner = 15;
constexpr std::size_t kAddressReplyMinInner = 42;

// One 10-character band block: frequency at most 20 becomes 20, Q step 0 becomes 20.
BandParams ParseBandBlock(std::string_view block);

std::optional<StatusReply> ParseStatusReply(std::string_view message);
std::optional<PresetReply> ParsePresetReply(std::string_view message);
std::optional<LevelReport> ParseLevelReport(std::string_view message);
std::optional<StateNotice> ParseStateNotice(std::string_view message);
std::optional<AddressReply> ParseAddressReply(std::string_view message);

// The acknowledgement of a band command is known by its letter alone.
bool IsAcknowledgement(std::string_view text);

// Lit meter segments (0..30) for a level 0..255.
int LevelToSegments(int level);

// Model side. Status: echo values, gains, both channels' live bands, feedback,
// reported and current presets, ChannelSelection.
void ApplyStatusReply(EqModel& model, const StatusReply& reply);
// Preset: the slot of the named bank; live bands are untouched.
void ApplyPresetReply(EqModel& model, const PresetReply& reply);
// Level: the two levels of the link record.
void ApplyLevelReport(EqModel& model, const LevelReport& report);
// Notice: feedback, reported and current presets, gains.
void ApplyStateNotice(EqModel& model, const StateNotice& notice);
// Address: name and model; the address and port are link settings the owner keeps.
void ApplyAddressReply(EqModel& model, const AddressReply& reply);

}  // namespace km730s
