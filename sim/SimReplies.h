#pragma once
// The texts the receiver sends, each field at the position the panel reads.
#include <string>

#include "link/UdpSocket.h"
#include "sim/Simulator.h"

namespace km730s::sim {

// Z: echo values at 45/46, gains at 48/50, live bands from 56 and 157,
// feedback at 304/305, presets at 307/308, selection at 310.
std::string StatusReply(const SimulatorState& state);
// Y: channel at 5, preset at 8, the ten bands from 11.
std::string PresetReply(const SimulatorState& state, int channel, int slot);
// K: levels at 5 and 7.
std::string LevelReport(int levelA, int levelB);
// N: feedback at 5/6, presets at 8/9, gains at 11/13.
std::string StateNotice(const SimulatorState& state);
// E: the acknowledgement of a band command.
std::string BandAck(int channel, int band);
// L: address at 5 ("%03u.%03u.%03u.%03u"), ":" at 20, port at 21, name at 27,
// model at 35; both the discovery reply and the address reply.
std::string AddressReply(const Endpoint& at, const std::string& name, const std::string& model);

// Ten bands as 10-character blocks: frequency, Q step, gain step, type.
std::string BandBlocks(const BandParams* bands);

// Exactly seven characters: cut, or padded with spaces.
std::string SevenChars(std::string_view text);

}  // namespace km730s::sim
