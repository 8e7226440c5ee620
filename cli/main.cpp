// km730s-ctl: scripting and diagnostics over the same core as the panel.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "link/Frame.h"

using namespace km730s;
using namespace km730s::cli;

namespace {

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: km730s-ctl [--local ADDR] [--receiver ADDR] [--port N] [--timeout SECONDS] COMMAND [ARGS]\n\n"
               "Options (before the command):\n"
               "  --local ADDR       this computer's IPv4 address (sent in messages, bound by sockets)\n"
               "  --receiver ADDR    the receiver's IPv4 address (default %s)\n"
               "  --port N           the link port, bound and destination (default %u)\n"
               "  --timeout SECONDS  how long to wait for the receiver (default 20)\n\n"
               "Commands:\n",
               kDefaultReceiverAddress, unsigned{kDefaultLinkPort});
  for (auto table : {OfflineCommands(), OnlineCommands(), DiscoveryCommands()}) {
    for (const CliCommand& c : table) std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
  }
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "km730s-ctl: %s (see --help)\n", message.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  GlobalOptions options;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      PrintHelp(stdout);
      return kExitOk;
    }
    if (a.rfind("--", 0) != 0) break;
    if (a != "--local" && a != "--receiver" && a != "--port" && a != "--timeout") {
      return UsageError("unknown option " + a);
    }
    if (i + 1 >= args.size()) return UsageError(a + " needs a value");
    const std::string& value = args[++i];
    if (a == "--local") {
      Ipv4 address;
      if (!ParseIpv4(value, address)) return UsageError("--local takes an IPv4 address");
      options.local = address;
    } else if (a == "--receiver") {
      Ipv4 address;
      if (!ParseIpv4(value, address)) return UsageError("--receiver takes an IPv4 address");
      options.receiver = value;
    } else if (a == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) return UsageError("--port takes 1 to 65535");
      options.port = static_cast<uint16_t>(port);
    } else if (a == "--timeout") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      if (*end != '\0' || !(seconds > 0) || seconds > 3600)
        return UsageError("--timeout takes more than 0 and at most 3600 seconds");
      options.timeoutSeconds = seconds;
    }
  }
  if (i >= args.size()) return UsageError("no command given");
  if (options.local) SetLocalAddressOverride(options.local);
  const std::string name = args[i];
  const std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
  for (auto table : {OfflineCommands(), OnlineCommands(), DiscoveryCommands()}) {
    for (const CliCommand& c : table) {
      if (name == c.name) return c.run(rest, options);
    }
  }
  return UsageError("unknown command " + name);
}
