// Discovery, address change and firmware update commands of km730s-ctl.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/OfflineSupport.h"
#include "link/Discovery.h"
#include "link/Frame.h"

namespace km730s::cli {

int RunUpdate(const std::vector<std::string>& args, const GlobalOptions& options);  // UpdateCommand.cpp
int RunSetIp(const std::vector<std::string>& args, const GlobalOptions& options);   // SetIpCommand.cpp

namespace {

using offline::Failure;
using offline::UsageError;

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PrintJson(const DeviceTable& table) {
  std::printf("[");
  const char* separator = "\n";
  for (const DeviceEntry& row : table.Rows()) {
    std::printf("%s  {\"address\": %s, \"port\": %ld, \"model\": %s, \"name\": %s}", separator,
                JsonString(row.address).c_str(), LeadingInt(row.port), JsonString(row.model).c_str(),
                JsonString(row.name).c_str());
    separator = ",\n";
  }
  std::printf("%s]\n", table.Count() ? "\n" : "");
}

int RunDiscover(const std::vector<std::string>& args, const GlobalOptions& options) {
  bool json = false;
  double seconds = 2.0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      char* end = nullptr;
      seconds = std::strtod(args[++i].c_str(), &end);
      if (*end != '\0' || !(seconds >= 0) || seconds > 600) return UsageError("--seconds takes 0 to 600");
    } else {
      return UsageError("discover takes [--seconds N] [--json]");
    }
  }
  SearchCallbacks callbacks;
  if (!json) {
    std::printf("%-16s %-6s %-8s %s\n", "ADDRESS", "PORT", "MODEL", "NAME");
    // Rows are printed as they arrive, from the search's receive thread.
    callbacks.onDevice = [](const DeviceEntry& row) {
      std::printf("%-16s %-6s %-8s %s\n", row.address.c_str(), row.port.c_str(), row.model.c_str(),
                  row.name.c_str());
      std::fflush(stdout);
    };
  }
  DeviceSearch search(callbacks);
  std::string error;
  if (!search.Start(options.port, &error)) return Failure(error);
  search.WaitForSweep(std::chrono::seconds(30));
  // Late replies still count for the time asked for after the last request.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
  search.Stop();
  const DeviceTable table = search.Table();
  if (json) PrintJson(table);
  if (table.Count() == 0) return Failure("no receiver answered");
  return kExitOk;
}

constexpr CliCommand kCommands[] = {
    {"discover", "[--seconds N] [--json]",
     "sweep the local /24 for receivers and list each once (listening N s after the sweep, default 2)",
     RunDiscover},
    {"set-ip", "NEW_ADDRESS", "give the receiver a new address (same port, name and model); prints ADDRESS:PORT",
     RunSetIp},
    {"update", "FILE.bin", "transfer a firmware image to the receiver, with a progress bar on stderr", RunUpdate},
};

}  // namespace

std::span<const CliCommand> DiscoveryCommands() { return kCommands; }

}  // namespace km730s::cli
