// km730s-ctl set-ip NEW_ADDRESS: the receiver's address change over the live link.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/ArgChecks.h"
#include "cli/CliCommand.h"
#include "cli/DiscoverySupport.h"
#include "cli/Interrupt.h"
#include "cli/OfflineSupport.h"
#include "cli/OnlineSession.h"
#include "cli/Trace.h"
#include "link/Discovery.h"
#include "link/Frame.h"
#include "util/TerminalText.h"

namespace km730s::cli {
namespace {

using namespace std::chrono_literals;

// The link gives up on the change after 20 whole seconds; a little more here
// lets its own supervision report it.
constexpr auto kChangeWait = 22s;

struct SetIpArgs {
  std::string address;
};

int RunSetIp(const SetIpArgs& args, const GlobalOptions& options) {
  Ipv4 next{};
  ParseIpv4(args.address, next);
  Endpoint receiver;
  ParseIpv4(options.receiver, receiver.address);
  receiver.port = options.port;
  const auto timeout = std::chrono::milliseconds(static_cast<long>(options.timeoutSeconds * 1000));

  // The change carries the receiver's name and model unchanged: ask it first.
  std::string error;
  const auto device = QueryDevice(receiver, timeout, &error, TraceObserver(options));
  if (!device) return offline::Failure(error);

  const int changed = WithReceiver(options, [&](OnlineSession& session) {
    Link& link = session.GetLink();
    if (link.ApplyAddress(next, device->name, device->model) != ApplyAddressResult::kSent) {
      return offline::Failure(kTextPleaseConnect);
    }
    session.PumpUntil(
        [&link] {
          const LinkBookkeeping b = link.Bookkeeping();
          return b.addressChangeConfirmed || !b.addressChangePending;
        },
        kChangeWait);
    // A cancel is said by WithReceiver once the link is closed.
    if (session.Cancelled() || link.Bookkeeping().addressChangeConfirmed) return kExitOk;
    return offline::Failure(kTextChangeIpError);
  });
  if (changed != kExitOk) return changed;

  // Ask the receiver at its new place, so what is printed is where it answers.
  const Endpoint moved{next, options.port};
  if (const auto there = QueryDevice(moved, timeout, &error, TraceObserver(options))) {
    std::printf("%s:%ld\n", TerminalText(there->address).c_str(), LeadingInt(there->port));
  } else {
    offline::Warn("the receiver confirmed the change but does not answer at " + moved.ToString() + " yet");
    std::printf("%s\n", moved.ToString().c_str());
  }
  return kExitOk;
}

}  // namespace

void AddSetIpCommand(CommandSet& set) {
  set.Add<SetIpArgs>(
      "set-ip", "NEW_ADDRESS", "give the receiver a new address (same port, name and model); prints ADDRESS:PORT",
      RunSetIp, [](CLI::App& c, SetIpArgs& a) {
        c.add_option("NEW_ADDRESS", a.address, "the receiver's new IPv4 address")->required()->check(Ipv4Text());
      });
}

}  // namespace km730s::cli
