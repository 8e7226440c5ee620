/*
 * Adds commands and groups to the CLI11 app. All groups write to one registry, so the top-level
 * listing can show nested commands too.
 */
#include "cli/CliCommand.h"

namespace km730s::cli {
namespace {

constexpr const char* kGlobalOptionsNote =
    "Global options (--local, --receiver, --port, --timeout, -v; see km730s-ctl --help) go before or after the "
    "command.";

}  // namespace

CLI::App& CommandSet::AddApp(const std::string& name, const std::string& usage, const std::string& summary) {
  CLI::App* sub = app_.add_subcommand(name, summary);
  sub->footer(kGlobalOptionsNote);
  // The top level lists the commands itself, with their arguments (see main.cpp).
  if (prefix_.empty()) sub->group("");
  // With the prefix "eq ", "export" is listed as "eq export". A group itself gets no entry.
  registry_.listing.push_back({prefix_ + name, usage, summary});
  return *sub;
}

CommandSet CommandSet::Group(const std::string& name, const std::string& summary) {
  CLI::App* sub = app_.add_subcommand(name, summary);
  sub->group("");
  // A group name alone is a usage error.
  sub->require_subcommand(1);
  return CommandSet(*sub, registry_, prefix_ + name + " ");
}

}  // namespace km730s::cli
