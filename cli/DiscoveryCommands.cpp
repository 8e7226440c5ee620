// Discovery, address change and firmware update commands of km730s-ctl.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cli/ArgChecks.h"
#include "cli/CliCommand.h"
#include "cli/DiscoverySupport.h"
#include "cli/Interrupt.h"
#include "cli/OfflineSupport.h"
#include "cli/Progress.h"
#include "cli/Trace.h"
#include "link/Discovery.h"
#include "link/Frame.h"
#include "util/Json.h"
#include "util/TerminalText.h"

namespace km730s::cli {
namespace {

using offline::Failure;

// Starts as a list, so an empty table still prints as one. The port is held as text and goes out
// as a number.
void PrintJson(const DeviceTable& table) {
  Json rows = Json::array();
  for (const DeviceEntry& row : table.Rows()) {
    rows.push_back(
        Json{{"address", row.address}, {"port", LeadingInt(row.port)}, {"model", row.model}, {"name", row.name}});
  }
  std::printf("%s\n", DumpJson(rows).c_str());
}

// The heading and the rows share this format, so the columns line up. The widths are minimums: a
// longer value is not cut but pushes the rest of its row to the right.
void PrintRow(const std::string& address, const std::string& port, const std::string& model, const std::string& name) {
  std::printf("%-16s %-6s %-8s %s\n", TerminalText(address).c_str(), TerminalText(port).c_str(),
              TerminalText(model).c_str(), TerminalText(name).c_str());
}

// Without --local the sweep covers the /24 of the host name's address; a
// loopback one finds only simulators, which is rarely what was meant.
void WarnOfLoopbackSweep(const GlobalOptions& options) {
  Ipv4 local{};
  if (options.local || !GetLocalAddress(local) || local[0] != 127) return;
  offline::Warn("the host name resolves to " + Endpoint{local, 0}.AddressText() + ", a loopback address: only " +
                std::to_string(local[0]) + "." + std::to_string(local[1]) + "." + std::to_string(local[2]) +
                ".0/24 on this computer is searched; give --local ADDR to search a network");
}

// Waits `limit` unless Ctrl+C comes first; false when it came.
bool WaitUninterrupted(std::chrono::steady_clock::duration limit) {
  // The steady clock keeps a change of the system time from stretching or cutting the wait. Sleeps
  // last at most about 20 ms, so Ctrl+C is seen soon, and the last one is shortened to end at the
  // deadline. With a limit of zero only the final check runs.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Interrupted()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(20), deadline - std::chrono::steady_clock::now()));
  }
  return !Interrupted();
}

struct DiscoverArgs {
  double seconds = 2.0;
  bool json = false;
};

// Sweeps, listens for late replies, stops the search and then reports. Ctrl+C in either of the
// first two phases skips the rest and gives the cancelled exit code.
int RunDiscover(const DiscoverArgs& args, const GlobalOptions& options) {
  WarnOfLoopbackSweep(options);
  InterruptScope interrupt;
  Progress progress("hosts", false);
  SearchCallbacks callbacks;
  callbacks.onProgress = [&progress](int host, int lastHost) {
    // Host numbers become a count from 1: kFirstSweepHost shows as 1.
    progress.Show(static_cast<uint32_t>(host - kFirstSweepHost + 1),
                  static_cast<uint32_t>(lastHost - kFirstSweepHost + 1));
  };
  // With --json no row callback is set, so the rows do not mix with the JSON on stdout. The
  // heading is printed before the search starts, which puts it above the first row.
  if (!args.json) {
    PrintRow("ADDRESS", "PORT", "MODEL", "NAME");
    // Rows are printed as they arrive, from the search's receive thread.
    callbacks.onDevice = [](const DeviceEntry& row) {
      PrintRow(row.address, row.port, row.model, row.name);
      // Into a pipe stdout is buffered in blocks; without the flush a reader would get the rows
      // late.
      std::fflush(stdout);
    };
  }
  // The progress callback refers to `progress`, so that object must be declared earlier and
  // outlive the search.
  DeviceSearch search(callbacks);
  search.SetObserver(TraceObserver(options));
  std::string error;
  if (!search.Start(options.port, &error)) return Failure(error);
  bool whole = true;
  // The short wait lets the loop look for Ctrl+C about every 50 ms.
  while (!search.WaitForSweep(std::chrono::milliseconds(50))) {
    if (Interrupted()) {
      whole = false;
      break;
    }
  }
  // Late replies still count for the time asked for after the last request.
  whole = whole && WaitUninterrupted(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(args.seconds)));
  // The search is stopped before its table is read, so the JSON and the count describe the
  // finished result.
  search.Stop();
  progress.Finish();
  if (!whole) return Cancelled();
  const DeviceTable table = search.Table();
  if (args.json) PrintJson(table);
  // With --json the empty list has been printed by now, so a script gets valid JSON as well as the
  // failure code.
  if (table.Count() == 0) return Failure("no receiver answered");
  return kExitOk;
}

}  // namespace

void AddDiscoveryCommands(CommandSet& set) {
  // The declaring functions are lambdas without captures because Add takes plain function
  // pointers.
  set.Add<DiscoverArgs>(
      "discover", "[--seconds S] [--json]",
      "sweep the local /24 for receivers and list each once (listening S s after the sweep, default 2)", RunDiscover,
      [](CLI::App& c, DiscoverArgs& a) {
        c.add_option("--seconds", a.seconds, "how long to listen after the sweep")
            ->check(SecondsIn(0, 600))
            ->capture_default_str();
        c.add_flag("--json", a.json, "one JSON list of {address, port, model, name}");
      });
  AddSetIpCommand(set);
  AddUpdateCommand(set);
}

}  // namespace km730s::cli
