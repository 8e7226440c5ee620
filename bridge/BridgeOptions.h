#pragma once
// The bridge's command line (and the config file CLI11 reads the same options from).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/UdpSocket.h"

namespace km730s::bridge {

struct ListenAddress {
  Ipv4 address{};
  uint16_t port = 0;
};

// An IPv4 network, "127.0.0.0/8"; a plain address is a /32.
struct Network {
  Ipv4 address{};
  int prefix = 32;
  bool Contains(const Ipv4& host) const;
};

struct BridgeOptions {
  std::optional<Ipv4> local;
  uint16_t port = kDefaultLinkPort;
  std::vector<Endpoint> receivers;  // ADDR, or ADDR:PORT for a receiver on another port
  bool discover = false;
  int rediscoverSeconds = 0;  // 0: the sweep at start only
  ListenAddress http{{127, 0, 0, 1}, 39080};
  ListenAddress osc{{127, 0, 0, 1}, 39090};
  std::string tokenFile;
  bool noAuth = false;
  std::vector<Network> oscAllow{Network{{127, 0, 0, 0}, 8}};
  bool quiet = false;
};

// Parses argv into `options`. Returns an exit code when the program should stop
// at once (0 after --help or --version, 2 for a usage error, with the text
// already printed), nothing to go on.
std::optional<int> ParseBridgeOptions(int argc, char** argv, BridgeOptions& options);

bool ParseListenAddress(const std::string& text, ListenAddress& out);
bool ParseNetwork(const std::string& text, Network& out);
bool ParseReceiverEndpoint(const std::string& text, uint16_t defaultPort, Endpoint& out);
bool IsLoopback(const Ipv4& address);

}  // namespace km730s::bridge
