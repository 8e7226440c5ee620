#pragma once
// Builders of the commands the panel sends. Each returns the complete message
// text, checksum and end mark included; nothing is sent here.
#include <cstdint>
#include <string>
#include <string_view>

#include "eq/BandParams.h"
#include "link/UdpSocket.h"

namespace km730s {

// The first field of every command; the receiver is always addressed as 1.
constexpr int kDeviceAddress = 1;

// Z: "%Z,01,<local as 12 digits>,<port>,".
std::string BuildStatusRequest(const Ipv4& local, uint16_t port);

// E: one live band of a channel (0 = A, 1 = B), band 0..9, with the channel's
// current preset slot 0..9. qStep goes before gainStep on the wire.
std::string BuildBandCommand(int deviceAddress, int channel, int band, const BandParams& params, int currentPreset);

// D: channel gain (attenuation 0..30) with the echo value read back from the receiver.
std::string BuildChannelGain(int deviceAddress, int channel, int echoValue, int gain);

// J: feedback suppression of a channel and the ChannelSelection (1, 2 or 3).
std::string BuildFeedbackMode(int deviceAddress, int channel, int feedback, int channelSelection);

// K: level reports on ("01") or off ("00").
std::string BuildReportSwitch(int deviceAddress, bool on);

// L: new receiver address ("192.168.001.100" form), port, name and model. An
// empty address text gives a message with the device address only.
std::string BuildAddressChange(int deviceAddress, std::string_view addressText, uint16_t port, std::string_view name,
                               std::string_view model);

// Y: one preset of a channel, channel number 1..2, preset number 1..10.
std::string BuildPresetRequest(int deviceAddress, int channelNumber, int presetNumber);

// L (discovery): "%L,01,<local as 12 digits>,<port>,TK-5100,".
std::string BuildDiscoveryRequest(const Ipv4& local, uint16_t port);

}  // namespace km730s
