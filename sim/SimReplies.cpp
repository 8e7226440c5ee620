/*
 * Builds the texts a receiver sends, one function per kind of reply, from a state snapshot or
 * plain numbers. Each function lays out a body that starts with the message letter, and Frame puts
 * "%" in front and has FinishMessage complete it. Field positions count from the letter, so a
 * field sits one character further on in the sent text. Nothing here holds state, sends or checks
 * its arguments.
 */
#include "sim/SimReplies.h"

#include "link/Frame.h"

namespace km730s::sim {
namespace {

// The mask keeps the result to one digit so that no later field shifts: preset 10 goes out as hex
// A, while 16 would go out as 0.
std::string HexDigit(int value) { return HexPlain(static_cast<unsigned>(value) & 0xF); }

// Writes `text` at `pos` of a body padded with '0' to at least pos + size.
void Put(std::string& body, std::size_t pos, std::string_view text) {
  if (body.size() < pos + text.size()) body.resize(pos + text.size(), '0');
  // Takes out as many characters as it puts in, so fields already written further on stay where
  // they are.
  body.replace(pos, text.size(), text);
}

std::string Frame(std::string body) {
  std::string text = "%" + body;
  FinishMessage(text);
  return text;
}

}  // namespace

std::string SevenChars(std::string_view text) {
  std::string s(text.substr(0, 7));
  s.resize(7, ' ');
  return s;
}

// Reads kBands entries from `bands`, so the pointer must have that many behind it. Frequency 1200
// with Q step 15, gain step 19 and type 1 gives 04B0, 0F, 13 and 01, ten characters in all.
std::string BandBlocks(const BandParams* bands) {
  std::string out;
  out.reserve(kBands * 10);
  for (int b = 0; b < kBands; ++b) {
    const BandParams& band = bands[b];
    const unsigned f = static_cast<uint16_t>(band.frequency);
    out += Hex02(f >> 8) + Hex02(f & 0xFF) + Hex02(static_cast<unsigned>(band.qStep) & 0xFF) +
           Hex02(static_cast<unsigned>(band.gainStep) & 0xFF) + Hex02(band.filterType);
  }
  return out;
}

std::string StatusReply(const SimulatorState& s) {
  // The positions in between carry no meaning for the panel; commas keep the
  // text readable in a capture.
  std::string body(311, '0');
  // These commas go in first and the fields are written between them, so a field longer than its
  // gap would overwrite a separator.
  for (std::size_t comma : {1, 4, 44, 47, 52, 55, 156, 257, 303, 306, 309}) body[comma] = ',';
  Put(body, 0, "Z");
  Put(body, 2, "01");
  Put(body, 5, Address12(s.endpoint.address));
  Put(body, 17, ",");
  Put(body, 18, Dec05(s.endpoint.port));
  Put(body, 23, ",");
  Put(body, 45, HexDigit(s.echoValue[0]));
  Put(body, 46, HexDigit(s.echoValue[1]));
  Put(body, 48, Hex02(static_cast<unsigned>(s.gain[0])));
  Put(body, 50, Hex02(static_cast<unsigned>(s.gain[1])));
  // Ten blocks of ten characters fill 56 to 155, right up to the comma at 156; the second channel
  // fills 157 to 256 in the same way.
  Put(body, 56, BandBlocks(s.banks[0].liveBands.data()));
  Put(body, 157, BandBlocks(s.banks[1].liveBands.data()));
  Put(body, 304, HexDigit(s.feedback[0]));
  Put(body, 305, HexDigit(s.feedback[1]));
  // Presets count from 0 in the state and from 1 in the message.
  Put(body, 307, HexDigit(s.banks[0].currentPreset + 1));
  Put(body, 308, HexDigit(s.banks[1].currentPreset + 1));
  Put(body, 310, HexDigit(s.channelSelection));
  body += ",";
  return Frame(std::move(body));
}

// Channel and slot count from 0 here and from 1 in the text. The presets lie in one flat array, so
// slot 3 starts at element 30.
std::string PresetReply(const SimulatorState& s, int channel, int slot) {
  const PresetBank& bank = s.banks[static_cast<std::size_t>(channel)];
  return Frame("Y,01," + Hex02(static_cast<unsigned>(channel + 1)) + "," + Hex02(static_cast<unsigned>(slot + 1)) +
               "," + BandBlocks(&bank.presets[static_cast<std::size_t>(slot) * kBands]) + ",");
}

std::string LevelReport(int levelA, int levelB) {
  return Frame("K,01," + Hex02(static_cast<unsigned>(levelA) & 0xFF) + Hex02(static_cast<unsigned>(levelB) & 0xFF) +
               ",");
}

std::string StateNotice(const SimulatorState& s) {
  return Frame("N,01," + HexDigit(s.feedback[0]) + HexDigit(s.feedback[1]) + "," +
               HexDigit(s.banks[0].currentPreset + 1) + HexDigit(s.banks[1].currentPreset + 1) + "," +
               Hex02(static_cast<unsigned>(s.gain[0])) + Hex02(static_cast<unsigned>(s.gain[1])) + ",");
}

std::string BandAck(int channel, int band) {
  return Frame("E,01," + Hex02(static_cast<unsigned>(channel + 1)) + "," + Hex02(static_cast<unsigned>(band + 1)) +
               ",");
}

std::string AddressReply(const Endpoint& at, const std::string& name, const std::string& model) {
  return Frame("L,01," + AddressDotted3(at.address) + ":" + Dec05(at.port) + "," + SevenChars(name) + "," +
               SevenChars(model) + ",");
}

}  // namespace km730s::sim
