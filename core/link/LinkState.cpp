/*
 * Converts the link record between its in-memory form and a fixed 116-byte image, and handles its
 * short text fields and clock stamps. Writing and reading go field by field at explicit offsets,
 * so struct padding and host layout never reach the image. The two functions mirror each other and
 * must change together, or existing images would be misread. Text passes through one pair of
 * helpers that cap it at seven characters.
 */
#include "link/LinkState.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "util/ByteIo.h"

namespace km730s {
namespace {

// Eight fields of two bytes each.
constexpr std::size_t kTimeSize = 16;

void WriteTime(const SystemTimeStamp& t, uint8_t* out, std::size_t offset) {
  const uint16_t v[8] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.millisecond};
  for (int i = 0; i < 8; ++i) PutU16(out, offset + 2 * i, v[i]);
}

SystemTimeStamp ReadTime(const uint8_t* in, std::size_t offset) {
  SystemTimeStamp t;
  // Same field order as in WriteTime; with an offset of 60, second is entry 6 and sits at byte 72
  // in both.
  uint16_t* v[8] = {&t.year, &t.month, &t.dayOfWeek, &t.day, &t.hour, &t.minute, &t.second, &t.millisecond};
  for (int i = 0; i < 8; ++i) *v[i] = GetU16(in, offset + 2 * i);
  return t;
}

template <std::size_t N>
void StoreText(std::array<char, N>& field, std::string_view text) {
  // Clearing first keeps the tail of a longer old text out: XY stored over ABCDEFG reads back as
  // XY, not XYCDEFG.
  field.fill('\0');
  // Seven characters fill name completely, while the nine bytes of model keep two NULs at the end.
  const std::size_t n = std::min<std::size_t>(text.size(), 7);
  std::memcpy(field.data(), text.data(), n);
}

template <std::size_t N>
std::string LoadText(const std::array<char, N>& field) {
  // The count stops at seven even without a NUL, since a full name has no terminator to find.
  std::size_t n = 0;
  while (n < 7 && n < N && field[n] != '\0') ++n;
  return std::string(field.data(), n);
}

}  // namespace

SystemTimeStamp SystemTimeStamp::Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Only the part within the current second is kept: 1234567 ms since the epoch gives 567.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  // Fills our own struct, where plain localtime would share a static buffer between threads.
  localtime_r(&seconds, &local);
  SystemTimeStamp t;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1; tm_wday already
  // starts at 0 for Sunday.
  t.year = static_cast<uint16_t>(local.tm_year + 1900);
  t.month = static_cast<uint16_t>(local.tm_mon + 1);
  t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  t.day = static_cast<uint16_t>(local.tm_mday);
  t.hour = static_cast<uint16_t>(local.tm_hour);
  t.minute = static_cast<uint16_t>(local.tm_min);
  t.second = static_cast<uint16_t>(local.tm_sec);
  t.millisecond = static_cast<uint16_t>(ms);
  return t;
}

std::string LinkState::Name() const { return LoadText(name); }
std::string LinkState::Model() const { return LoadText(model); }
void LinkState::SetName(std::string_view text) { StoreText(name, text); }
void LinkState::SetModel(std::string_view text) { StoreText(model, text); }

// Connection flags, retry count and time stamps stay as they are here, so taking over settings
// cannot alter the state of a running link.
void LinkState::TakeDeviceSettings(const LinkState& from) {
  deviceAddress = from.deviceAddress;
  gain = from.gain;
  echoValue = from.echoValue;
  level = from.level;
  reportedPreset = from.reportedPreset;
  feedback = from.feedback;
  name = from.name;
  model = from.model;
}

void WriteLinkState(const LinkState& s, uint8_t* out) {
  std::memset(out, 0, kLinkStateSize);
  PutI32(out, 0, s.deviceAddress);
  PutI32(out, 4, s.gain[0]);
  PutI32(out, 8, s.gain[1]);
  PutI32(out, 12, s.echoValue[0]);
  PutI32(out, 16, s.echoValue[1]);
  PutI32(out, 20, s.level[0]);
  PutI32(out, 24, s.level[1]);
  PutI32(out, 28, s.reportedPreset[0]);
  PutI32(out, 32, s.reportedPreset[1]);
  PutU8(out, 36, s.feedback[0]);
  PutU8(out, 37, s.feedback[1]);
  std::memcpy(out + 38, s.name.data(), 7);
  // All nine bytes go out, including the two beyond the text limit; the field ends at 54, where
  // the flags begin.
  std::memcpy(out + 45, s.model.data(), 9);
  PutU8(out, 54, s.ackPending);
  PutU8(out, 55, s.reserved55[0]);
  PutU8(out, 56, s.reserved55[1]);
  PutU8(out, 57, s.addressChangePending);
  PutU8(out, 58, s.addressChangeConfirmed);
  PutU8(out, 59, s.connected);
  // The three stamps start at 60, 76 and 92 and end at 108.
  WriteTime(s.lastStatusRequestTime, out, 60);
  WriteTime(s.lastReportTime, out, 60 + kTimeSize);
  WriteTime(s.addressChangeTime, out, 60 + 2 * kTimeSize);
  PutU8(out, 108, s.connectPending);
  for (int i = 0; i < 3; ++i) PutU8(out, 109 + i, s.reserved109[i]);
  PutI32(out, 112, s.connectRetries);
}

// Reserved bytes are carried along too, so reading an image and writing it again reproduces all
// 116 bytes.
LinkState ReadLinkState(const uint8_t* in) {
  LinkState s;
  s.deviceAddress = GetI32(in, 0);
  s.gain = {GetI32(in, 4), GetI32(in, 8)};
  s.echoValue = {GetI32(in, 12), GetI32(in, 16)};
  s.level = {GetI32(in, 20), GetI32(in, 24)};
  s.reportedPreset = {GetI32(in, 28), GetI32(in, 32)};
  s.feedback = {GetU8(in, 36), GetU8(in, 37)};
  std::memcpy(s.name.data(), in + 38, 7);
  std::memcpy(s.model.data(), in + 45, 9);
  s.ackPending = GetU8(in, 54);
  s.reserved55 = {GetU8(in, 55), GetU8(in, 56)};
  s.addressChangePending = GetU8(in, 57);
  s.addressChangeConfirmed = GetU8(in, 58);
  s.connected = GetU8(in, 59);
  s.lastStatusRequestTime = ReadTime(in, 60);
  s.lastReportTime = ReadTime(in, 60 + kTimeSize);
  s.addressChangeTime = ReadTime(in, 60 + 2 * kTimeSize);
  s.connectPending = GetU8(in, 108);
  s.reserved109 = {GetU8(in, 109), GetU8(in, 110), GetU8(in, 111)};
  s.connectRetries = GetI32(in, 112);
  return s;
}

}  // namespace km730s
