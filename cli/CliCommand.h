#pragma once
// The command table of km730s-ctl: each group of commands lives in its own file
// and hands its table to main.cpp.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/UdpSocket.h"

namespace km730s::cli {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // missing file, receiver silent or refusing
constexpr int kExitUsage = 2;    // bad arguments, values out of range

// Options given before the command.
struct GlobalOptions {
  std::optional<Ipv4> local;                        // --local
  std::string receiver = kDefaultReceiverAddress;   // --receiver
  uint16_t port = kDefaultLinkPort;                 // --port
  double timeoutSeconds = 20.0;                     // --timeout
};

struct CliCommand {
  const char* name;
  const char* usage;    // one line: arguments and options
  const char* summary;  // one line: what it does
  int (*run)(const std::vector<std::string>& args, const GlobalOptions& options);
};

std::span<const CliCommand> OfflineCommands();
std::span<const CliCommand> OnlineCommands();
std::span<const CliCommand> DiscoveryCommands();

}  // namespace km730s::cli
