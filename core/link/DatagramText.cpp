/*
 * Turns a datagram into one line of text in three steps: cut it at the first NUL, check the frame,
 * then look up its letter in the table for its direction. Describers of sent commands read the
 * split fields by position, while those of received replies mostly hand the whole text to the
 * link's reply parsers. A describer returns nothing when the message does not fit, and
 * DescribeDatagram then names the letter as unreadable. Fields are views into the checked inner
 * text, which must outlive them.
 */
#include "link/DatagramText.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "link/Frame.h"
#include "link/Replies.h"

namespace km730s {
namespace {

// The fields of a checked frame's inner text: the letter first, the checksum last.
using Fields = std::vector<std::string_view>;

// Empty fields are kept, so that positions stay fixed: "a,,b" gives three fields, the second
// empty. Text without a comma, even empty text, gives one field.
Fields SplitFields(std::string_view inner) {
  Fields fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = inner.find(',', from);
    fields.push_back(inner.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return fields;
}

// A whole field of at most `digits` digits in `base`; nothing for other text.
std::optional<int> Number(std::string_view field, int base, std::size_t digits) {
  // The digit limit also keeps the result within int: four hex digits reach 65535, five decimal
  // ones 99999.
  if (field.empty() || field.size() > digits) return std::nullopt;
  unsigned value = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value, base);
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the end
  // check turns it down.
  if (error != std::errc() || stop != end) return std::nullopt;
  return static_cast<int>(value);
}

// As the panel writes hex fields: "%02X", "%X", or "%2X" with a space in front.
std::optional<int> Hex(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  // " 5" gives 5; a field of spaces alone is empty by now and gives nothing.
  return Number(field, 16, 4);
}

std::optional<int> Decimal(std::string_view field) { return Number(field, 10, 5); }

// Takes numbers from 1; callers that hold a parsed index from 0 add 1 first.
std::string Channel(int number) { return number == 1 ? "A" : number == 2 ? "B" : "channel " + std::to_string(number); }

// Only a positive value needs a sign put in front: 4 gives "+4 dB", 0 gives "0 dB" and -3 gives
// "-3 dB".
std::string SignedDb(int db) { return (db > 0 ? "+" : "") + std::to_string(db) + " dB"; }

// The gain counts dB downwards, so 12 gives "-12 dB"; 0 is taken apart to avoid "-0 dB".
std::string Attenuation(int gain) { return gain == 0 ? "0 dB" : "-" + std::to_string(gain) + " dB"; }

// qStep counts tenths: 15 gives "1.5".
std::string QText(int qStep) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", qStep / 10.0);
  return buffer;
}

std::string Switch(int on) { return on ? "on" : "off"; }

std::string Selection(int selection) {
  switch (selection) {
    case kSelectA:
      return "A";
    case kSelectB:
      return "B";
    case kSelectLinked:
      return "A/B linked";
    default:
      return std::to_string(selection);
  }
}

// "reply to 127.0.0.1:39030" from the twelve address digits and the port field.
std::optional<std::string> ReplyTarget(const Fields& f) {
  // The five fields are the letter, device address, local address, port and checksum. The exact
  // length of 12 keeps each substr below inside the field.
  if (f.size() < 5 || f[2].size() != 12) return std::nullopt;
  std::string address;
  for (int i = 0; i < 4; ++i) {
    const std::optional<int> octet = Decimal(f[2].substr(3 * i, 3));
    if (!octet || *octet > 255) return std::nullopt;
    address += (i ? "." : "") + std::to_string(*octet);
  }
  const std::optional<int> port = Decimal(f[3]);
  if (!port) return std::nullopt;
  return "reply to " + address + ":" + std::to_string(*port);
}

// gainStep 15 stands for 0 dB, so 19 shows as "+4 dB" and 3 as "-12 dB".
std::string BandLine(int channel, int band, const BandParams& p) {
  return "band " + Channel(channel) + " " + std::to_string(band) + ": " + std::to_string(p.frequency) + " Hz, " +
         SignedDb(p.gainStep - 15) + ", Q " + QText(p.qStep) + ", " + FilterTypeName(p.filterType);
}

// --- what the panel sends -----------------------------------------------------

std::optional<std::string> SentStatusRequest(const Fields& f) {
  const std::optional<std::string> target = ReplyTarget(f);
  if (!target) return std::nullopt;
  return "status request, " + *target;
}

std::optional<std::string> SentBand(const Fields& f) {
  // The checksum is the twelfth field, which makes f[10] the last one with a value. f[3] is not
  // read.
  if (f.size() < 12) return std::nullopt;
  const auto channel = Hex(f[2]), band = Hex(f[4]), high = Hex(f[5]), low = Hex(f[6]);
  const auto q = Hex(f[7]), gain = Hex(f[8]), type = Hex(f[9]), preset = Hex(f[10]);
  if (!channel || !band || !high || !low || !q || !gain || !type || !preset) return std::nullopt;
  BandParams p;
  // The frequency comes as two bytes, high one first: 04 and B0 give 4 * 256 + 176 = 1200 Hz.
  p.frequency = static_cast<int16_t>(*high << 8 | *low);
  p.qStep = static_cast<int16_t>(*q);
  p.gainStep = static_cast<int16_t>(*gain);
  p.filterType = static_cast<uint8_t>(*type);
  return BandLine(*channel, *band, p) + ", slot " + std::to_string(*preset);
}

std::optional<std::string> SentGain(const Fields& f) {
  if (f.size() < 6) return std::nullopt;
  const auto channel = Hex(f[2]), echo = Hex(f[3]), gain = Hex(f[4]);
  if (!channel || !echo || !gain) return std::nullopt;
  return "gain " + Channel(*channel) + ": " + Attenuation(*gain) + ", echo " + std::to_string(*echo);
}

std::optional<std::string> SentFeedback(const Fields& f) {
  if (f.size() < 6) return std::nullopt;
  const auto channel = Hex(f[2]), flag = Hex(f[3]);
  // The selection is read as decimal, unlike the hex fields before it.
  const auto selection = Decimal(f[4]);
  if (!channel || !flag || !selection) return std::nullopt;
  return "FBK " + Channel(*channel) + " " + Switch(*flag) + ", channels " + Selection(*selection);
}

std::optional<std::string> SentReportSwitch(const Fields& f) {
  if (f.size() < 4) return std::nullopt;
  const auto on = Hex(f[2]);
  // Switch would show any nonzero value as "on", so values above 1 are refused here.
  if (!on || *on > 1) return std::nullopt;
  return std::string("level reports ") + Switch(*on);
}

std::optional<std::string> SentAddress(const Fields& f) {
  // The search's request carries our address as twelve digits; an address
  // change carries "ADDRESS:PORT", the name and the model.
  if (f.size() >= 6 && f[2].find(':') == std::string_view::npos) {
    // When this fails the code falls through, and text without a colon ends as unreadable below.
    const std::optional<std::string> target = ReplyTarget(f);
    if (target) return "discovery request, " + *target;
  }
  // Letter, device address and checksum alone: what BuildAddressChange makes of an empty address
  // text.
  if (f.size() == 3) return "address change without an address";
  if (f.size() < 6) return std::nullopt;
  const std::string_view target = f[2];
  const std::size_t colon = target.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return "address change to " + NormalizeAddress(target.substr(0, colon)) + ":" +
         std::to_string(LeadingInt(target.substr(colon + 1))) + ", name \"" + std::string(f[3]) + "\", model \"" +
         std::string(f[4]) + "\"";
}

std::optional<std::string> SentPresetRequest(const Fields& f) {
  if (f.size() < 5) return std::nullopt;
  const auto channel = Hex(f[2]), preset = Hex(f[3]);
  if (!channel || !preset) return std::nullopt;
  return "preset request " + Channel(*channel) + " slot " + std::to_string(*preset);
}

// --- what the receiver sends --------------------------------------------------

std::optional<std::string> ReceivedStatus(std::string_view text, const Fields&) {
  const std::optional<StatusReply> r = ParseStatusReply(text);
  if (!r) return std::nullopt;
  // Parsed slots count from 0 and are shown from 1.
  return "status: slots " + std::to_string(r->preset[0] + 1) + " / " + std::to_string(r->preset[1] + 1) + ", gains " +
         Attenuation(r->gain[0]) + " / " + Attenuation(r->gain[1]) + ", FBK " + Switch(r->feedback[0]) + " / " +
         Switch(r->feedback[1]) + ", channels " + Selection(r->channelSelection);
}

std::optional<std::string> ReceivedPreset(std::string_view text, const Fields&) {
  const std::optional<PresetReply> r = ParsePresetReply(text);
  if (!r) return std::nullopt;
  std::string line = "preset " + Channel(r->channel + 1) + " slot " + std::to_string(r->slot + 1) + ":";
  for (int b = 0; b < kEditableBands; ++b) line += (b ? ", " : " ") + std::to_string(r->bands[b].frequency);
  return line + " Hz";
}

std::optional<std::string> ReceivedLevels(std::string_view text, const Fields&) {
  const std::optional<LevelReport> r = ParseLevelReport(text);
  if (!r) return std::nullopt;
  return "levels " + std::to_string(r->level[0]) + " / " + std::to_string(r->level[1]);
}

std::optional<std::string> ReceivedNotice(std::string_view text, const Fields&) {
  const std::optional<StateNotice> r = ParseStateNotice(text);
  if (!r) return std::nullopt;
  return "front panel: slots " + std::to_string(r->preset[0] + 1) + " / " + std::to_string(r->preset[1] + 1) +
         ", gains " + Attenuation(r->gain[0]) + " / " + Attenuation(r->gain[1]) + ", FBK " + Switch(r->feedback[0]) +
         " / " + Switch(r->feedback[1]);
}

// Always returns a line, so a checked "E" is not called unreadable: missing or odd fields only
// cost it the channel and band.
std::optional<std::string> ReceivedAck(std::string_view, const Fields& f) {
  // The link takes any "E" as the acknowledgement; the simulator names the band.
  if (f.size() >= 5) {
    const auto channel = Hex(f[2]), band = Hex(f[3]);
    if (channel && band) return "band " + Channel(*channel) + " " + std::to_string(*band) + " acknowledged";
  }
  return std::string("band acknowledged");
}

std::optional<std::string> ReceivedAddress(std::string_view text, const Fields&) {
  const std::optional<AddressReply> r = ParseAddressReply(text);
  if (!r) return std::nullopt;
  return "receiver " + r->address + ":" + std::to_string(r->port) + ", name \"" + r->name + "\", model \"" + r->model +
         "\"";
}

struct SentEntry {
  char letter;
  std::optional<std::string> (*describe)(const Fields&);
};
// Each direction has its own table because a letter can mean different things: a sent "K" switches
// level reports, a received "K" carries the levels.
constexpr SentEntry kSent[] = {
    {'Z', SentStatusRequest}, {'E', SentBand},    {'D', SentGain},          {'J', SentFeedback},
    {'K', SentReportSwitch},  {'L', SentAddress}, {'Y', SentPresetRequest},
};

struct ReceivedEntry {
  char letter;
  std::optional<std::string> (*describe)(std::string_view text, const Fields&);
};
// A letter belongs here once at most, since the lookup returns at the first match.
constexpr ReceivedEntry kReceived[] = {
    {'Z', ReceivedStatus}, {'Y', ReceivedPreset}, {'K', ReceivedLevels},
    {'N', ReceivedNotice}, {'E', ReceivedAck},    {'L', ReceivedAddress},
};

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string FilterTypeName(int filterType) {
  static constexpr const char* kNames[] = {"PARA", "LSHF", "HSHF"};
  if (filterType >= 0 && filterType < 3) return kNames[filterType];
  return "type " + std::to_string(filterType);
}

std::string DescribeDatagram(DatagramDirection direction, std::string_view text) {
  text = UpToNul(text);
  if (text.size() < 2 || text.front() != '%') return "not a message";
  const std::optional<std::string> inner = ValidateMessage(text);
  if (!inner) return "bad checksum or end mark";
  // The fields point into inner, which lives until the return.
  const Fields fields = SplitFields(*inner);
  const char letter = (*inner)[0];
  const std::string unreadable = std::string("unreadable ") + letter + " message";
  if (direction == DatagramDirection::kSent) {
    for (const SentEntry& entry : kSent) {
      if (entry.letter == letter) return entry.describe(fields).value_or(unreadable);
    }
  } else {
    for (const ReceivedEntry& entry : kReceived) {
      if (entry.letter == letter) return entry.describe(text, fields).value_or(unreadable);
    }
  }
  return std::string("unknown message ") + letter;
}

// Looks at the first two characters only, with no checksum test, so a damaged report still counts
// as a level report and is hidden with the others.
bool IsLevelReport(DatagramDirection direction, std::string_view text) {
  return direction == DatagramDirection::kReceived && text.size() >= 2 && text[0] == '%' && text[1] == 'K';
}

}  // namespace km730s
