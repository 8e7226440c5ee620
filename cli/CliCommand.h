#pragma once
// The commands of km730s-ctl. Each group of commands lives in its own file and
// adds its subcommands to a CommandSet; main.cpp lists the groups. To add a
// command: an arguments struct, a run function and one Add call, e.g.
//
//   struct ExportArgs { std::string file; bool json = false; };
//   int RunExport(const ExportArgs& args, const GlobalOptions& options);
//   set.Add<ExportArgs>("export", "FILE [--json]", "write the bands to FILE", RunExport,
//                       [](CLI::App& c, ExportArgs& a) {
//                         c.add_option("FILE", a.file, "where to write")->required();
//                         c.add_flag("--json", a.json, "JSON instead of text");
//                       });
//
// and `set.Group("eq", "...")` for a command with subcommands of its own.
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/UdpSocket.h"

namespace km730s::cli {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;      // missing file, receiver silent or refusing
constexpr int kExitUsage = 2;        // bad arguments, values out of range
constexpr int kExitCancelled = 130;  // Ctrl+C (128 + SIGINT), after the clean-up

// Options taken before or after the command.
struct GlobalOptions {
  std::optional<Ipv4> local;                       // --local
  std::string receiver = kDefaultReceiverAddress;  // --receiver
  uint16_t port = kDefaultLinkPort;                // --port
  double timeoutSeconds = 20.0;                    // --timeout
  bool verbose = false;                            // -v: every datagram on stderr
};

// The listing of every command in the top-level help: "NAME USAGE" and a summary.
struct CommandListing {
  std::string name, usage, summary;
};

class CommandSet {
 public:
  using Run = std::function<int(const GlobalOptions&)>;
  struct Registry {
    std::vector<std::pair<const CLI::App*, Run>> runs;
    std::vector<CommandListing> listing;
  };

  CommandSet(CLI::App& app, Registry& registry, std::string prefix = {})
      : app_(app), registry_(registry), prefix_(std::move(prefix)) {}

  // A command: `declare` adds its arguments and options to its CLI::App,
  // bound to an Args that `run` receives once the command line is parsed.
  template <typename Args>
  CLI::App& Add(const std::string& name, const std::string& usage, const std::string& summary,
                int (*run)(const Args&, const GlobalOptions&), void (*declare)(CLI::App&, Args&) = nullptr) {
    auto args = std::make_shared<Args>();
    CLI::App& sub = AddApp(name, usage, summary);
    if (declare) declare(sub, *args);
    registry_.runs.emplace_back(&sub, [args, run](const GlobalOptions& options) { return run(*args, options); });
    return sub;
  }

  // A command made of subcommands ("dat show", "dat factory").
  CommandSet Group(const std::string& name, const std::string& summary);

 private:
  CLI::App& AddApp(const std::string& name, const std::string& usage, const std::string& summary);

  CLI::App& app_;
  Registry& registry_;
  std::string prefix_;  // "dat " inside a group, for the listing
};

void AddOfflineCommands(CommandSet& set);
void AddOnlineCommands(CommandSet& set);
void AddDiscoveryCommands(CommandSet& set);
void AddEqCommands(CommandSet& set);

}  // namespace km730s::cli
