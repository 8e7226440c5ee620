#pragma once
// -v / --verbose: every datagram on stderr, one line each:
// "12:03:04.123 > 127.0.0.2:39030 %K,01,00,5661#" (">" sent, "<" received),
// the text escaped as any network text on a terminal.
#include "cli/CliCommand.h"
#include "link/UdpSocket.h"

namespace km730s::cli {

// The observer for the sockets of a command; empty unless --verbose.
DatagramObserver TraceObserver(const GlobalOptions& options);

std::string TraceLine(const DatagramEvent& event);

}  // namespace km730s::cli
