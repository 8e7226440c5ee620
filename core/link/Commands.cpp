/*
 * Builds the text of the messages to the receiver. Each function starts a MessageBuilder with the
 * message's letter, adds the fields in the order they are sent and returns the finished string; no
 * state is kept between calls. Integers are narrowed in one of two ways: Byte keeps the low eight
 * bits, InRange takes the nearest allowed value.
 */
#include "link/Commands.h"

#include <algorithm>

#include "link/Frame.h"

namespace km730s {
namespace {

// Conversion to unsigned wraps, so a negative step goes out as its two's complement byte: -3
// becomes 0xFD. Too large a value loses its high bits: 300 becomes 0x2C.
unsigned Byte(int value) { return static_cast<unsigned>(value) & 0xFFu; }

// A damaged file can put any number in the model. A field the receiver reads
// as a range carries the nearest value in it, not the low byte of whatever
// was there (a preset of 0x32000000 must not become slot 1, a gain of 45 is 30).
unsigned InRange(int value, int low, int high) { return static_cast<unsigned>(std::clamp(value, low, high)); }
// Counted from 1 as in the message, while the model counts from 0: index 9 is sent as 10, and
// anything above it is too.
constexpr int kLastPresetNumber = 10;
constexpr int kMaxGain = 30;

}  // namespace

std::string BuildStatusRequest(const Ipv4& local, uint16_t port) {
  return MessageBuilder('Z').Field("01").Field(Address12(local)).Field(Dec(port)).Finish();
}

std::string BuildBandCommand(int deviceAddress, int channel, int band, const BandParams& params, int currentPreset) {
  // Cut to 16 bits first, so that the high half fits one byte even for a negative or oversized
  // value. 1000 is 0x03E8 and goes out as 03, then E8.
  const auto frequency = static_cast<uint16_t>(params.frequency);
  return MessageBuilder('E')
      .Field(Hex02(Byte(deviceAddress)))
      .Field(Hex02(Byte(channel + 1)))
      .Field(Hex02(1))
      .Field(Hex02(Byte(band + 1)))
      .Field(Hex02(frequency >> 8))
      .Field(Hex02(frequency & 0xFFu))
      .Field(Hex02(Byte(params.qStep)))
      .Field(Hex02(Byte(params.gainStep)))
      .Field(HexPlain(params.filterType))
      .Field(HexPlain(InRange(currentPreset, 0, kLastPresetNumber - 1) + 1))
      .Finish();
}

// The two values are narrowed differently: an echo value of 256 wraps to 0, while a gain of 45
// stops at 30.
std::string BuildChannelGain(int deviceAddress, int channel, int echoValue, int gain) {
  return MessageBuilder('D')
      .Field(Hex02(Byte(deviceAddress)))
      .Field(Hex02(Byte(channel + 1)))
      .Field(HexSpace2(Byte(echoValue)))
      .Field(HexSpace2(InRange(gain, 0, kMaxGain)))
      .Finish();
}

// Any nonzero feedback is sent as 1. The selection goes out in decimal just as given, without a
// range check.
std::string BuildFeedbackMode(int deviceAddress, int channel, int feedback, int channelSelection) {
  return MessageBuilder('J')
      .Field(Hex02(Byte(deviceAddress)))
      .Field(Hex02(Byte(channel + 1)))
      .Field(Hex02(feedback != 0 ? 1 : 0))
      .Field(Dec(channelSelection))
      .Finish();
}

std::string BuildReportSwitch(int deviceAddress, bool on) {
  return MessageBuilder('K').Field(Hex02(Byte(deviceAddress))).Field(Hex02(on ? 1 : 0)).Finish();
}

// An empty address gives a short message with the device address alone; port, name and model are
// then ignored. Otherwise address and port share one field, joined by a colon.
std::string BuildAddressChange(int deviceAddress, std::string_view addressText, uint16_t port, std::string_view name,
                               std::string_view model) {
  MessageBuilder builder('L');
  builder.Field(Hex02(Byte(deviceAddress)));
  if (addressText.empty()) return builder.Finish();
  std::string target(addressText);
  target += ':';
  target += Dec05(port);
  return builder.Field(target).Field(name).Field(model).Finish();
}

// Both numbers go out as given: unlike the channel and band indexes above, no 1 is added here.
std::string BuildPresetRequest(int deviceAddress, int channelNumber, int presetNumber) {
  return MessageBuilder('Y')
      .Field(Hex02(Byte(deviceAddress)))
      .Field(Hex02(Byte(channelNumber)))
      .Field(Hex02(Byte(presetNumber)))
      .Finish();
}

// Shares its letter with BuildAddressChange, but the first field is a fixed 01 and address and
// port are separate fields.
std::string BuildDiscoveryRequest(const Ipv4& local, uint16_t port) {
  return MessageBuilder('L').Field("01").Field(Address12(local)).Field(Dec(port)).Field("TK-5100").Finish();
}

}  // namespace km730s
