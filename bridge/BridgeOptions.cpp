/*
 * Turns the command line and an optional config file into BridgeOptions. CLI11 validators call the
 * same parsers that later fill the struct, so a bad address is reported with its option and the
 * second pass can ignore the parsers' results. Conversion waits until parsing ends because a
 * receiver without a port takes the final --port value. Last come the rules across options:
 * listening off loopback needs either a token file or --no-auth, and the two exclude each other.
 */
#include "BridgeOptions.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "Version.h"
#include "link/Frame.h"

namespace km730s::bridge {
namespace {

bool ParsePort(const std::string& text, uint16_t& out) {
  // Five digits at most keep std::stol well within range; "99999" gets through here and fails the
  // range check below, as does "0".
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::stol(text);
  if (value < 1 || value > 65535) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

// CLI11 validators that reuse the parsers above, so the messages name the option.
template <typename Parse>
CLI::Validator Checked(const char* what, Parse parse) {
  // CLI11 takes an empty string as success and any other as the error text.
  return CLI::Validator(
      [what, parse](std::string& text) {
        return parse(text) ? std::string() : std::string("not ") + what + ": " + text;
      },
      what);
}

}  // namespace

bool Network::Contains(const Ipv4& host) const {
  const uint32_t a = static_cast<uint32_t>(address[0]) << 24 | address[1] << 16 | address[2] << 8 | address[3];
  const uint32_t h = static_cast<uint32_t>(host[0]) << 24 | host[1] << 16 | host[2] << 8 | host[3];
  // A /0 is handled apart because shifting a 32-bit value by 32 is undefined; its zero mask
  // matches every host.
  const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  return (a & mask) == (h & mask);
}

bool IsLoopback(const Ipv4& address) { return address[0] == 127; }

bool ParseListenAddress(const std::string& text, ListenAddress& out) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  ListenAddress parsed;
  if (!ParseIpv4(text.substr(0, colon), parsed.address) || !ParsePort(text.substr(colon + 1), parsed.port))
    return false;
  out = parsed;
  return true;
}

bool ParseNetwork(const std::string& text, Network& out) {
  const std::size_t slash = text.find('/');
  Network parsed;
  // Without a slash, npos makes substr() take the whole text and the prefix stays 32.
  if (!ParseIpv4(text.substr(0, slash), parsed.address)) return false;
  if (slash != std::string::npos) {
    const std::string bits = text.substr(slash + 1);
    if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos) return false;
    parsed.prefix = std::stoi(bits);
    if (parsed.prefix > 32) return false;
  }
  out = parsed;
  return true;
}

// A port in the text overrides defaultPort; a colon with nothing after it is an error, not a
// request for the default.
bool ParseReceiverEndpoint(const std::string& text, uint16_t defaultPort, Endpoint& out) {
  const std::size_t colon = text.find(':');
  Endpoint parsed;
  parsed.port = defaultPort;
  if (!ParseIpv4(text.substr(0, colon), parsed.address)) return false;
  if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), parsed.port)) return false;
  out = parsed;
  return true;
}

std::optional<int> ParseBridgeOptions(int argc, char** argv, BridgeOptions& options) {
  CLI::App app{
      "km730s-bridge: many KM730S receivers behind one JSON/WebSocket API, OSC control and a web dashboard.\n"
      "Use loopback addresses when testing; the defaults listen on 127.0.0.1 only.",
      "km730s-bridge"};
  app.set_version_flag("--version", std::string("km730s-bridge ") + kVersion);
  app.set_config("--config", "", "read these options from an INI/TOML file (receiver = [\"ADDR\", ...])");
  // These defaults are parsed into options.http and options.osc below, replacing the ones in
  // BridgeOptions, so the two sets have to be kept equal.
  std::string local, http = "127.0.0.1:39080", osc = "127.0.0.1:39090";
  std::vector<std::string> receivers, allow;
  long port = kDefaultLinkPort;
  app.add_option("--local", local, "this computer's IPv4 address (sent in messages, bound by the link socket)")
      ->check(Checked("an IPv4 address", [](const std::string& t) {
        Ipv4 a;
        return ParseIpv4(t, a);
      }));
  app.add_option("--port", port, "the link port, bound and destination")
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  app.add_option("--receiver", receivers, "a receiver's address (ADDR or ADDR:PORT); repeatable")
      ->check(Checked("a receiver address", [](const std::string& t) {
        // Port 1 is a throwaway default: only the syntax is tested here, and --port may not have
        // been read yet.
        Endpoint e;
        return ParseReceiverEndpoint(t, 1, e);
      }));
  app.add_flag("--discover", options.discover, "sweep this computer's /24 for receivers at start");
  app.add_option("--rediscover", options.rediscoverSeconds, "sweep again every SECONDS (with --discover)")
      ->check(CLI::Range(0, 86400));
  const auto listenCheck = Checked("ADDR:PORT", [](const std::string& t) {
    ListenAddress l;
    return ParseListenAddress(t, l);
  });
  app.add_option("--http", http, "where the HTTP API, WebSocket and dashboard listen")
      ->check(listenCheck)
      ->capture_default_str();
  app.add_option("--osc", osc, "where the OSC server listens (UDP)")->check(listenCheck)->capture_default_str();
  app.add_option("--token-file", options.tokenFile,
                 "file holding the token that changing requests must carry (required off loopback)")
      ->check(CLI::ExistingFile);
  app.add_flag("--no-auth", options.noAuth, "listen off loopback without a token (anyone there may control receivers)");
  app.add_option("--osc-allow", allow, "networks OSC control is taken from (default 127.0.0.0/8); repeatable")
      ->check(Checked("a network", [](const std::string& t) {
        Network n;
        return ParseNetwork(t, n);
      }));
  app.add_flag("--quiet", options.quiet, "log nothing but errors");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  // CLI::Range has limited the value to 1..65535, so the cast loses nothing.
  options.port = static_cast<uint16_t>(port);
  if (!local.empty()) {
    Ipv4 a{};
    ParseIpv4(local, a);
    options.local = a;
  }
  for (const std::string& r : receivers) {
    Endpoint e;
    ParseReceiverEndpoint(r, options.port, e);
    options.receivers.push_back(e);
  }
  ParseListenAddress(http, options.http);
  ParseListenAddress(osc, options.osc);
  if (!allow.empty()) {
    options.oscAllow.clear();
    for (const std::string& a : allow) {
      Network n;
      ParseNetwork(a, n);
      options.oscAllow.push_back(n);
    }
  }
  const bool offLoopback = !IsLoopback(options.http.address) || !IsLoopback(options.osc.address);
  if (offLoopback && options.tokenFile.empty() && !options.noAuth) {
    std::fprintf(stderr, "km730s-bridge: listening off loopback needs --token-file FILE (or an explicit --no-auth)\n");
    return 2;
  }
  if (!options.tokenFile.empty() && options.noAuth) {
    std::fprintf(stderr, "km730s-bridge: --token-file and --no-auth exclude each other\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace km730s::bridge
