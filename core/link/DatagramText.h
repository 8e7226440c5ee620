#pragma once
// One line of plain words for a datagram of the link, as the link log shows
// it: "band A 3: 1200 Hz, +4 dB, Q 1.5, LSHF, slot 1", "levels 200 / 35".
// Commands are read as the panel sends them, replies as the receiver sends
// them; anything that does not check out says why instead.
#include <string>
#include <string_view>

#include "link/UdpSocket.h"

namespace km730s {

// "PARA", "LSHF", "HSHF", or "type N" for a value outside them.
std::string FilterTypeName(int filterType);

// The decoded line of a datagram sent by the panel or received from the receiver.
std::string DescribeDatagram(DatagramDirection direction, std::string_view text);

// A level report ("%K,..." received), which the log can hide: ten a second.
bool IsLevelReport(DatagramDirection direction, std::string_view text);

}  // namespace km730s
