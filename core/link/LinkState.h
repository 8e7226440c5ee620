#pragma once
// The 116-byte record of the link and the per-channel device settings. Its
// layout is part of the preset file format.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace km730s {

// Local wall-clock time in its 16-byte file form.
struct SystemTimeStamp {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
  bool operator==(const SystemTimeStamp&) const = default;
  static SystemTimeStamp Now();
};

struct LinkState {
  int32_t deviceAddress = 0;
  std::array<int32_t, 2> gain{};            // channel attenuation 0..30
  std::array<int32_t, 2> echoValue{};       // returned unchanged in the gain command
  std::array<int32_t, 2> level{};           // 0..255
  std::array<int32_t, 2> reportedPreset{};  // 0..9
  std::array<uint8_t, 2> feedback{};        // FBK on/off
  std::array<char, 7> name{};               // NUL padded, no terminator at 7 characters
  std::array<char, 9> model{};              // up to 7 characters, NUL terminated
  uint8_t ackPending = 0;
  std::array<uint8_t, 2> reserved55{};
  uint8_t addressChangePending = 0;
  uint8_t addressChangeConfirmed = 0;
  uint8_t connected = 0;
  SystemTimeStamp lastStatusRequestTime;
  SystemTimeStamp lastReportTime;
  SystemTimeStamp addressChangeTime;
  uint8_t connectPending = 0;
  std::array<uint8_t, 3> reserved109{};
  int32_t connectRetries = 0;

  std::string Name() const;
  std::string Model() const;
  void SetName(std::string_view text);   // keeps at most 7 characters
  void SetModel(std::string_view text);  // keeps at most 7 characters

  // Copies the device settings (not the link bookkeeping) from another record.
  void TakeDeviceSettings(const LinkState& from);

  bool operator==(const LinkState&) const = default;
};

constexpr std::size_t kLinkStateSize = 116;
// The record is serialised field by field, but keeping the in-memory image the
// same size catches a field added or widened by mistake.
static_assert(sizeof(LinkState) == kLinkStateSize, "LinkState must stay 116 bytes");

void WriteLinkState(const LinkState& state, uint8_t* out);  // kLinkStateSize bytes
LinkState ReadLinkState(const uint8_t* in);

}  // namespace km730s
