// km730s-ctl: scripting and diagnostics over the same core as the panel.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "Version.h"
#include "cli/ArgChecks.h"
#include "cli/CliCommand.h"
#include "link/Frame.h"

using namespace km730s;
using namespace km730s::cli;

namespace {

// The top-level help lists every command with its arguments.
std::string CommandsText(const CommandSet::Registry& registry) {
  std::string text = "Commands (km730s-ctl COMMAND --help for each):\n";
  for (const CommandListing& c : registry.listing) {
    text += "  " + c.name + (c.usage.empty() ? "" : " " + c.usage) + "\n      " + c.summary + "\n";
  }
  return text;
}

// CLI11 keeps references to options and local and fills them while parsing, so both must outlive
// the parse. The local address stays text here; main converts it afterwards, and an empty string
// means it was not given.
void AddGlobalOptions(CLI::App& app, GlobalOptions& options, std::string& local) {
  app.add_option("--local", local, "this computer's IPv4 address: sent in the messages, bound by the sockets")
      ->check(Ipv4Text())
      ->type_name("ADDR");
  app.add_option("--receiver", options.receiver, "the receiver's IPv4 address")
      ->check(Ipv4Text())
      ->type_name("ADDR")
      ->capture_default_str();
  app.add_option("--port", options.port, "the link port, bound and destination")
      ->transform(WholeIn(1, 65535))
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--timeout", options.timeoutSeconds,
                 "how long an online command waits for the receiver: the connect and read-back, each send, "
                 "each address query (update keeps the receiver's own pauses; discover takes its sweep and --seconds)")
      ->check(SecondsIn(0, 3600, false))
      ->type_name("SECONDS")
      ->capture_default_str();
  app.add_flag("-v,--verbose", options.verbose, "print every datagram sent and received on stderr");
}

// The command whose arguments were parsed (the innermost one).
const CommandSet::Run* ChosenCommand(const CommandSet::Registry& registry) {
  // CLI11 marks the parents of a chosen command as parsed too, so a parent must not come before
  // its own subcommand in runs. The pointer returned refers into the registry and lasts only as
  // long as that entry.
  for (const auto& [app, run] : registry.runs) {
    if (app->parsed()) return &run;
  }
  return nullptr;
}

// "frame" or "dat show", for the hint after a usage error.
std::string ChosenPath(const CLI::App& app) {
  std::string path;
  // Without a filter, get_subcommands gives the commands found on the command line. Each step down
  // adds a space and a name, so "dat show" yields " dat show", ready to follow the program's name,
  // and no command yields an empty string.
  for (const CLI::App* at = &app; at;) {
    const auto chosen = at->get_subcommands();
    at = chosen.empty() ? nullptr : chosen.front();
    if (at) path += " " + at->get_name();
  }
  return path;
}

// CLI11's words, except where a command is missing or unknown: then the
// commands that exist are named.
std::string UsageText(const CLI::App& app, const CLI::ParseError& error) {
  // Goes down to the deepest command that was recognised, since the missing or unknown word
  // belongs at that level.
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  // With a filter that accepts everything, CLI11 returns all the commands defined at this level
  // rather than the parsed ones.
  const auto subs = at->get_subcommands([](const CLI::App*) { return true; });
  // A command with no subcommands of its own was fully named, so the error concerns its arguments
  // and CLI11's text fits.
  if (subs.empty() || at->get_subcommands().size() > 0) return error.what();
  std::string names;
  for (std::size_t i = 0; i < subs.size(); ++i) {
    // The separator goes before each name but the first: three names read "a, b or c", two read "a
    // or b".
    names += (i == 0 ? "" : i + 1 == subs.size() ? " or " : ", ") + subs[i]->get_name();
  }
  // Includes words left over inside subcommands; the first of them is quoted as the unknown
  // command.
  const std::vector<std::string> rest = app.remaining(true);
  if (rest.empty()) return "a command is needed: " + names;
  return "unknown command \"" + rest.front() + "\": the commands are " + names;
}

}  // namespace

// Commands are registered before parsing, and the chosen one runs only after the whole line was
// accepted and the local address is in place.
int main(int argc, char** argv) {
  CLI::App app("km730s-ctl: the KM730S receiver from the command line.", "km730s-ctl");
  app.set_version_flag("--version", std::string("km730s-ctl ") + kVersion);
  app.fallthrough();  // global options after the command too
  app.require_subcommand(1);
  GlobalOptions options;
  std::string local;
  AddGlobalOptions(app, options, local);
  CommandSet::Registry registry;
  CommandSet set(app, registry);
  for (auto add : {AddOfflineCommands, AddOnlineCommands, AddDiscoveryCommands, AddEqCommands}) add(set);
  // A callable rather than a fixed string: the list is built when help is printed, from whatever
  // the registry holds then.
  app.footer([&registry] { return CommandsText(registry); });
  try {
    // CLI11 reports help and version requests as exceptions derived from ParseError, so their
    // handlers must stand before the general one, or --help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The path serves twice: for "dat show" the line starts "km730s-ctl: dat show:" and the hint
    // ends "km730s-ctl dat show --help".
    const std::string path = ChosenPath(app);
    std::fprintf(stderr, "km730s-ctl%s: %s (see km730s-ctl%s --help)\n", (path.empty() ? "" : ":" + path).c_str(),
                 UsageText(app, e).c_str(), path.c_str());
    return kExitUsage;
  }
  // Has to happen before the command runs, as the commands read options.local and the override.
  if (!local.empty()) {
    Ipv4 address{};
    ParseIpv4(local, address);
    options.local = address;
    SetLocalAddressOverride(options.local);
  }
  const CommandSet::Run* run = ChosenCommand(registry);
  return run ? (*run)(options) : kExitUsage;
}
