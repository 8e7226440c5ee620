// km730s-ctl update FILE.bin: the firmware transfer with a progress bar.
#include <cstdio>
#include <string>

#include "cli/CliCommand.h"
#include "cli/DiscoverySupport.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Trace.h"
#include "link/FirmwareTransfer.h"
#include "link/Frame.h"
#include "util/TerminalText.h"

namespace km730s::cli {
namespace {

struct UpdateArgs {
  std::string file;
};

// Blocks in TransferImage until the transfer ends; progress and cancelling work through the
// callback and the flag pointer set up beforehand.
int RunUpdate(const UpdateArgs& args, const GlobalOptions& options) {
  Endpoint receiver;
  ParseIpv4(options.receiver, receiver.address);
  receiver.port = options.port;
  // Must be in place before the transfer starts and last until the return, so that Ctrl+C sets the
  // flag handed over in update.cancel.
  InterruptScope interrupt;
  UpdateOptions update;
  update.receiver = receiver;
  update.cancel = &InterruptFlag();
  update.observer = TraceObserver(options);
  Progress progress("blocks", true);
  // Holds progress by reference, so progress has to live until TransferImage has returned.
  update.onProgress = [&progress](uint32_t done, uint32_t total) {
    // Time left counts from the first block, after the start message's wait.
    if (done == 0) progress.Restart();
    progress.Show(done, total);
  };
  const UpdateResult result = TransferImage(args.file, update);
  // Comes before any message so that the result starts on a fresh line instead of at the end of
  // the bar.
  progress.Finish();
  // Tested before the result, so a Ctrl+C decides the exit code and no transfer failure is printed
  // for it.
  if (Interrupted()) return Cancelled();
  if (!result.ok) {
    std::fprintf(stderr, "km730s-ctl: %s: %s\n", result.message.c_str(), TerminalText(result.reason).c_str());
    return kExitFailure;
  }
  std::printf("%s\n", result.message.c_str());
  return kExitOk;
}

}  // namespace

void AddUpdateCommand(CommandSet& set) {
  set.Add<UpdateArgs>(
      "update", "FILE.bin",
      "transfer a firmware image to the receiver, with progress on stderr (its pauses are the "
      "receiver's: --timeout does not apply)",
      RunUpdate, [](CLI::App& c, UpdateArgs& a) { c.add_option("FILE", a.file, "the firmware image")->required(); });
}

}  // namespace km730s::cli
