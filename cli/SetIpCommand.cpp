// km730s-ctl set-ip NEW_ADDRESS: the receiver's address change over the live link.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/OfflineSupport.h"
#include "cli/OnlineSession.h"
#include "link/Discovery.h"
#include "link/Frame.h"

namespace km730s::cli {
namespace {

using namespace std::chrono_literals;

// The link gives up on the change after 20 whole seconds; a little more here
// lets its own supervision report it.
constexpr auto kChangeWait = 22s;

}  // namespace

int RunSetIp(const std::vector<std::string>& args, const GlobalOptions& options) {
  if (args.size() != 1) return offline::UsageError("set-ip takes NEW_ADDRESS");
  Ipv4 next;
  if (!ParseIpv4(args[0], next)) return offline::UsageError("set-ip takes an IPv4 address");
  Endpoint receiver;
  if (!ParseIpv4(options.receiver, receiver.address)) return offline::UsageError("--receiver takes an IPv4 address");
  receiver.port = options.port;
  const auto timeout = std::chrono::milliseconds(static_cast<long>(options.timeoutSeconds * 1000));

  // The change carries the receiver's name and model unchanged: ask it first.
  std::string error;
  const auto device = QueryDevice(receiver, timeout, &error);
  if (!device) return offline::Failure(error);

  OnlineSession session(options);
  std::string reason;
  if (!session.Connect(reason)) return offline::Failure(reason);
  Link& link = session.GetLink();
  if (link.ApplyAddress(next, device->name, device->model) != ApplyAddressResult::kSent) {
    session.Disconnect();
    return offline::Failure(kTextPleaseConnect);
  }
  session.PumpUntil(
      [&link] {
        const LinkBookkeeping b = link.Bookkeeping();
        return b.addressChangeConfirmed || !b.addressChangePending;
      },
      kChangeWait);
  const bool confirmed = link.Bookkeeping().addressChangeConfirmed;
  session.Disconnect();
  if (!confirmed) return offline::Failure(kTextChangeIpError);

  // Ask the receiver at its new place, so what is printed is where it answers.
  const Endpoint moved{next, options.port};
  if (const auto there = QueryDevice(moved, timeout, &error)) {
    std::printf("%s:%ld\n", there->address.c_str(), LeadingInt(there->port));
  } else {
    offline::Warn("the receiver confirmed the change but does not answer at " + moved.ToString() + " yet");
    std::printf("%s\n", moved.ToString().c_str());
  }
  return kExitOk;
}

}  // namespace km730s::cli
