// Every reply parser of the link on any text (and on any body with a valid
// frame around it), checked against the ranges the parsers promise; and every
// reply the simulator builds parses back to what it was built from.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "fuzz/FuzzCheck.h"
#include "link/Replies.h"
#include "sim/SimReplies.h"

namespace km730s::fuzz {
namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// A refused text passes, since each parser returns an empty optional for it; only accepted replies
// are held to the ranges. All accepted replies are applied to the same model, so one text taken by
// several parsers changes it in turn.
void CheckParsers(std::string_view text) {
  EqModel model;
  model.InitFactoryPresets();
  if (const auto r = ParseStatusReply(text)) {
    for (int c = 0; c < kChannels; ++c) {
      FUZZ_CHECK(InRange(r->preset[c], 0, kSlots - 1));
      FUZZ_CHECK(InRange(r->echoValue[c], 0, 15) && InRange(r->gain[c], 0, 255) && r->feedback[c] <= 15);
    }
    FUZZ_CHECK(InRange(r->channelSelection, 1, 3));
    ApplyStatusReply(model, *r);
    // Checked again after applying, because the bank's current preset serves as a slot index and
    // must stay one whatever the reply said.
    for (int c = 0; c < kChannels; ++c) FUZZ_CHECK(InRange(model.Bank(c).currentPreset, 0, kSlots - 1));
  }
  if (const auto r = ParsePresetReply(text)) {
    FUZZ_CHECK(InRange(r->channel, 0, kChannels - 1) && InRange(r->slot, 0, kSlots - 1));
    ApplyPresetReply(model, *r);
  }
  if (const auto r = ParseLevelReport(text)) {
    for (int level : r->level) FUZZ_CHECK(InRange(level, 0, 255) && InRange(LevelToSegments(level), 0, 30));
    ApplyLevelReport(model, *r);
  }
  if (const auto r = ParseStateNotice(text)) {
    for (int c = 0; c < kChannels; ++c) FUZZ_CHECK(InRange(r->preset[c], 0, kSlots - 1));
    ApplyStateNotice(model, *r);
  }
  if (const auto r = ParseAddressReply(text)) {
    // The port is held only to five digits with a sign, not to 0..65535, so code using a parsed
    // port can't assume it fits an endpoint.
    FUZZ_CHECK(r->name.size() <= 7 && r->model.size() <= 7 && InRange(r->port, -99999, 99999));
    ApplyAddressReply(model, *r);
    FUZZ_CHECK(model.link.Name() == r->name && model.link.Model() == r->model);
  }
  // Either answer is acceptable for arbitrary text; the call only has to return normally.
  IsAcknowledgement(text);
}

// A band as the wire gives it back: frequency and the two steps in their
// field widths, a frequency of 20 or less as 20, a Q step of 0 as 20.
BandParams AsCarried(const BandParams& band) {
  BandParams b = band;
  // Masking comes before the zero test below, so a Q step of 256 becomes 0 and then 20, while 300
  // becomes 44. A gain step of -1 becomes 255.
  b.qStep = static_cast<int16_t>(band.qStep & 0xFF);
  b.gainStep = static_cast<int16_t>(band.gainStep & 0xFF);
  if (b.frequency <= 20) b.frequency = 20;
  if (b.qStep == 0) b.qStep = 20;
  return b;
}

// The adjustment is applied to the sent band only, so the parser itself must produce the
// substituted values. Just these four fields are compared; a difference in another member of the
// band goes unnoticed.
bool SameWireBand(const BandParams& parsed, const BandParams& sent) {
  const BandParams expected = AsCarried(sent);
  return parsed.frequency == expected.frequency && parsed.qStep == expected.qStep &&
         parsed.gainStep == expected.gainStep && parsed.filterType == expected.filterType;
}

// Takes the full width of each field, negative numbers included, so the round trips also cover
// bands that an equalizer text would not be allowed to hold.
BandParams AnyBand(FuzzedDataProvider& in) {
  BandParams b;
  b.frequency = in.ConsumeIntegral<int16_t>();
  b.qStep = in.ConsumeIntegral<int16_t>();
  b.gainStep = in.ConsumeIntegral<int16_t>();
  b.filterType = in.ConsumeIntegral<uint8_t>();
  return b;
}

std::string Printable(FuzzedDataProvider& in) {
  std::string text = in.ConsumeRandomLengthString(9);
  // The remainder maps each byte into 32..126, for example 0x7F to 32 + 32, which is '@'. Frame
  // marks may remain, because these replies go straight to the parser and are never split out of a
  // stream.
  for (char& c : text) c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
  return text;
}

// A receiver state with every value in the receiver's own ranges.
SimulatorState AnyState(FuzzedDataProvider& in) {
  SimulatorState s;
  for (int c = 0; c < kChannels; ++c) {
    PresetBank& bank = s.banks[static_cast<std::size_t>(c)];
    for (BandParams& band : bank.liveBands) band = AnyBand(in);
    // One slot per band position is overwritten, and the other slots keep their initial values.
    // The assignment evaluates its right side first, so the band's bytes are consumed before the
    // slot number.
    for (int b = 0; b < kBands; ++b) bank.Preset(in.ConsumeIntegralInRange(0, kSlots - 1), b) = AnyBand(in);
    bank.currentPreset = in.ConsumeIntegralInRange(0, kSlots - 1);
    s.gain[static_cast<std::size_t>(c)] = in.ConsumeIntegralInRange(0, 30);
    s.echoValue[static_cast<std::size_t>(c)] = in.ConsumeIntegralInRange(0, 15);
    s.feedback[static_cast<std::size_t>(c)] = in.ConsumeIntegralInRange(0, 1);
  }
  s.channelSelection = in.ConsumeIntegralInRange(1, 3);
  s.endpoint.address = {127, in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                        in.ConsumeIntegral<uint8_t>()};
  s.endpoint.port = in.ConsumeIntegralInRange<uint16_t>(1, 65535);  // a reply naming port 0 is refused
  // Names of up to nine characters are brought to seven here, so the later comparison with the
  // parsed reply can be exact.
  s.name = sim::SevenChars(Printable(in));
  s.model = sim::SevenChars(Printable(in));
  return s;
}

// Each reply is built from one unchanged state, parsed, and compared field by field. When the
// input runs out, the provider returns the low end of each range, so short inputs still run every
// check.
void CheckRoundTrips(FuzzedDataProvider& in) {
  const SimulatorState s = AnyState(in);
  const auto status = ParseStatusReply(sim::StatusReply(s));
  // Must precede the loop: it aborts on an empty optional, which the code below dereferences
  // unconditionally.
  FUZZ_CHECK(status);
  for (int c = 0; c < kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    FUZZ_CHECK(status->echoValue[i] == s.echoValue[i] && status->gain[i] == s.gain[i]);
    FUZZ_CHECK(status->feedback[i] == s.feedback[i] && status->preset[i] == s.banks[i].currentPreset);
    for (int b = 0; b < kBands; ++b) {
      FUZZ_CHECK(SameWireBand(status->liveBands[i][static_cast<std::size_t>(b)],
                              s.banks[i].liveBands[static_cast<std::size_t>(b)]));
    }
  }
  FUZZ_CHECK(status->channelSelection == s.channelSelection);

  const int channel = in.ConsumeIntegralInRange(0, 1), slot = in.ConsumeIntegralInRange(0, kSlots - 1);
  const auto preset = ParsePresetReply(sim::PresetReply(s, channel, slot));
  FUZZ_CHECK(preset && preset->channel == channel && preset->slot == slot);
  for (int b = 0; b < kBands; ++b) {
    FUZZ_CHECK(SameWireBand(preset->bands[static_cast<std::size_t>(b)],
                            s.banks[static_cast<std::size_t>(channel)].Preset(slot, b)));
  }

  // Drawn as bytes, so both levels span 0..255, the same range the parser check allows.
  const int levelA = in.ConsumeIntegral<uint8_t>(), levelB = in.ConsumeIntegral<uint8_t>();
  const auto level = ParseLevelReport(sim::LevelReport(levelA, levelB));
  FUZZ_CHECK(level && level->level[0] == levelA && level->level[1] == levelB);

  const auto notice = ParseStateNotice(sim::StateNotice(s));
  FUZZ_CHECK(notice);
  for (std::size_t c = 0; c < kChannels; ++c) {
    FUZZ_CHECK(notice->feedback[c] == s.feedback[c] && notice->preset[c] == s.banks[c].currentPreset &&
               notice->gain[c] == s.gain[c]);
  }

  const auto address = ParseAddressReply(sim::AddressReply(s.endpoint, s.name, s.model));
  FUZZ_CHECK(address && address->address == s.endpoint.AddressText() && address->port == s.endpoint.port);
  FUZZ_CHECK(address->name == s.name && address->model == s.model);
  FUZZ_CHECK(IsAcknowledgement(sim::BandAck(channel, in.ConsumeIntegralInRange(0, kBands - 1))));
}

}  // namespace
}  // namespace km730s::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace km730s::fuzz;
  FuzzedDataProvider in(data, size);
  // The choice is drawn from the end of the input, leaving the front as the text: a last byte of 5
  // gives 5 % 3 = 2, the round trips. Raw text exercises refusal, while the framed variant has a
  // valid checksum and so gets past that test to the field parsing.
  RunOneOf(
      in, [](FuzzedDataProvider& rest) { CheckParsers(rest.ConsumeRemainingBytesAsString()); },
      [](FuzzedDataProvider& rest) { CheckParsers(Framed(rest.ConsumeRemainingBytesAsString())); }, CheckRoundTrips);
  return 0;
}
