/*
 * Decodes the receiver's datagrams into typed replies and writes those replies into the model. The
 * message parsers first go through CheckedInner, which settles the frame, the letter and a minimum
 * length, so the fixed-position reads after it stay inside the text. Parsing touches no model. The
 * Apply functions do that as a separate step and use the channel and slot numbers of a reply as
 * indexes without testing them again, so they rely on the ranges the parsers enforced.
 */
#include "link/Replies.h"

#include <algorithm>

#include "link/Frame.h"

namespace km730s {
namespace {

// Two or four hex digits as one value (high byte first); one digit gets a "0" in front.
int HexField(std::string_view inner, std::size_t position, std::size_t length) {
  std::string digits = length == 1 ? "0" : "";
  digits.append(inner.substr(position, length));
  int value = 0;
  // For example, "01F4" gives the bytes 1 and 244, so 1 * 256 + 244 = 500.
  for (uint8_t byte : HexToBytes(digits)) value = value * 256 + byte;
  return value;
}

// The inner text of a frame that checks out and is long enough for its parser.
std::optional<std::string> CheckedInner(std::string_view message, char letter, std::size_t minLength) {
  std::optional<std::string> inner = ValidateMessage(message);
  // The size test comes before the letter test, so a text shorter than the minimum is never
  // indexed.
  if (!inner || inner->size() < minLength || (*inner)[0] != letter) return std::nullopt;
  return inner;
}

BandBlock ParseBands(std::string_view inner, std::size_t position) {
  BandBlock bands{};
  // Ten characters a band: with the block at position 56, band index 3 starts at 86.
  for (int b = 0; b < kBands; ++b) bands[b] = ParseBandBlock(inner.substr(position + 10 * b, 10));
  return bands;
}

// Preset numbers 1..10 on the wire; the model indexes its slots with them, so a
// number outside the range is clamped rather than taken as an index.
int PresetIndex(int number) { return std::clamp(number, 1, kSlots) - 1; }

std::string FixedText(std::string_view inner, std::size_t position, std::size_t length) {
  std::string_view text = inner.substr(position, length);
  // Without a NUL, find returns npos and the whole field is kept.
  return std::string(text.substr(0, text.find('\0')));
}

// The wire carries these four fields only; the rest of a stored band stays.
void StoreWireBand(BandParams& to, const BandParams& from) {
  to.frequency = from.frequency;
  to.qStep = from.qStep;
  to.gainStep = from.gainStep;
  to.filterType = from.filterType;
}

}  // namespace

BandParams ParseBandBlock(std::string_view block) {
  BandParams band;
  if (block.size() < 10) return band;
  // Read as signed 16-bit: "8000" becomes -32768, which the next line lifts to 20, so values from
  // 8000 up end at the lower limit.
  band.frequency = static_cast<int16_t>(HexField(block, 0, 4));
  if (band.frequency <= 20) band.frequency = 20;
  band.qStep = static_cast<int16_t>(HexField(block, 4, 2));
  if (band.qStep == 0) band.qStep = 20;
  band.gainStep = static_cast<int16_t>(HexField(block, 6, 2));
  band.filterType = static_cast<uint8_t>(HexField(block, 8, 2));
  return band;
}

std::optional<StatusReply> ParseStatusReply(std::string_view message) {
  const auto inner = CheckedInner(message, 'Z', kStatusReplyMinInner);
  if (!inner) return std::nullopt;
  StatusReply r;
  r.echoValue = {HexField(*inner, 45, 1), HexField(*inner, 46, 1)};
  r.gain = {HexField(*inner, 48, 2), HexField(*inner, 50, 2)};
  r.liveBands = {ParseBands(*inner, 56), ParseBands(*inner, 157)};
  r.feedback = {static_cast<uint8_t>(HexField(*inner, 304, 1)), static_cast<uint8_t>(HexField(*inner, 305, 1))};
  // One hex digit is enough for the tenth preset: "A" reads as 10 and becomes index 9.
  r.preset = {PresetIndex(HexField(*inner, 307, 1)), PresetIndex(HexField(*inner, 308, 1))};
  // A selection of 0 is taken as 1 and "F" as 3, so an odd digit does not cost the rest of the
  // status.
  r.channelSelection = std::clamp(HexField(*inner, 310, 1), 1, 3);
  return r;
}

std::optional<PresetReply> ParsePresetReply(std::string_view message) {
  const auto inner = CheckedInner(message, 'Y', kPresetReplyMinInner);
  if (!inner) return std::nullopt;
  const int channel = HexField(*inner, 5, 2);
  const int preset = HexField(*inner, 8, 2);
  // Rejected here rather than clamped as in PresetIndex: clamping 11 to 10 would let
  // ApplyPresetReply overwrite a slot these bands do not belong to.
  if (channel < 1 || channel > kChannels || preset < 1 || preset > kSlots) return std::nullopt;
  PresetReply r;
  r.channel = channel - 1;
  r.slot = preset - 1;
  r.bands = ParseBands(*inner, 11);
  return r;
}

std::optional<LevelReport> ParseLevelReport(std::string_view message) {
  const auto inner = CheckedInner(message, 'K', kLevelReportMinInner);
  if (!inner) return std::nullopt;
  LevelReport r;
  r.level = {HexField(*inner, 5, 2), HexField(*inner, 7, 2)};
  return r;
}

std::optional<StateNotice> ParseStateNotice(std::string_view message) {
  const auto inner = CheckedInner(message, 'N', kStateNoticeMinInner);
  if (!inner) return std::nullopt;
  StateNotice r;
  r.feedback = {static_cast<uint8_t>(HexField(*inner, 5, 1)), static_cast<uint8_t>(HexField(*inner, 6, 1))};
  r.preset = {PresetIndex(HexField(*inner, 8, 1)), PresetIndex(HexField(*inner, 9, 1))};
  r.gain = {HexField(*inner, 11, 2), HexField(*inner, 13, 2)};
  return r;
}

std::optional<AddressReply> ParseAddressReply(std::string_view message) {
  const auto inner = CheckedInner(message, 'L', kAddressReplyMinInner);
  if (!inner) return std::nullopt;
  // Taken whole or not at all: name and model of a reply whose address or
  // port cannot be read would otherwise travel on in the next address command.
  const std::string_view addressField = std::string_view(*inner).substr(5, 15);
  std::array<uint8_t, 4> octets{};
  // Trailing blanks and NULs are padding and are cut before parsing. The explicit length 2 keeps
  // the NUL in the search set. For a field of padding alone, npos + 1 wraps to 0 and ParseIpv4
  // gets an empty text.
  if (!ParseIpv4(addressField.substr(0, addressField.find_last_not_of(std::string_view(" \0", 2)) + 1), octets))
    return std::nullopt;
  const std::string_view portField = std::string_view(*inner).substr(21, 5);
  const long port = LeadingInt(portField);
  // The first character must be a digit, so a sign or leading blank is refused even when a number
  // follows it.
  if (portField.empty() || portField[0] < '0' || portField[0] > '9' || port < 1 || port > 65535) return std::nullopt;
  AddressReply r;
  // The octets above serve only as a check; the stored text is made from the field itself.
  r.address = NormalizeAddress(addressField);
  r.port = static_cast<int>(port);
  r.name = FixedText(*inner, 27, 7);
  r.model = FixedText(*inner, 35, 7);
  return r;
}

// Works on the raw datagram, so the letter sits at index 1 behind the '%', not at index 0 as in
// the inner text.
bool IsAcknowledgement(std::string_view text) { return text.size() >= 6 && text[1] == 'E'; }

// Multiplying before dividing keeps the integer result from collapsing to 0: 128 * 30 / 255 is 15.
// It rounds down, so levels below 9 light nothing and only 255 lights all 30.
int LevelToSegments(int level) { return std::clamp(level, 0, 255) * 30 / 255; }

void ApplyStatusReply(EqModel& model, const StatusReply& reply) {
  LinkState& link = model.link;
  for (int c = 0; c < kChannels; ++c) {
    link.echoValue[c] = reply.echoValue[c];
    link.gain[c] = reply.gain[c];
    link.feedback[c] = reply.feedback[c];
    link.reportedPreset[c] = reply.preset[c];
    PresetBank& bank = model.Bank(c);
    bank.currentPreset = reply.preset[c];
    for (int b = 0; b < kBands; ++b) StoreWireBand(bank.liveBands[b], reply.liveBands[c][b]);
  }
  model.channelSelection = reply.channelSelection;
}

void ApplyPresetReply(EqModel& model, const PresetReply& reply) {
  PresetBank& bank = model.Bank(reply.channel);
  for (int b = 0; b < kBands; ++b) StoreWireBand(bank.Preset(reply.slot, b), reply.bands[b]);
}

void ApplyLevelReport(EqModel& model, const LevelReport& report) {
  for (int c = 0; c < kChannels; ++c) model.link.level[c] = report.level[c];
}

void ApplyStateNotice(EqModel& model, const StateNotice& notice) {
  LinkState& link = model.link;
  for (int c = 0; c < kChannels; ++c) {
    link.feedback[c] = notice.feedback[c];
    link.reportedPreset[c] = notice.preset[c];
    // A notice carries no bands, so after a preset change on the device the live bands here keep
    // their earlier values.
    model.Bank(c).currentPreset = notice.preset[c];
    link.gain[c] = notice.gain[c];
  }
}

void ApplyAddressReply(EqModel& model, const AddressReply& reply) {
  model.link.SetName(reply.name);
  model.link.SetModel(reply.model);
}

}  // namespace km730s
