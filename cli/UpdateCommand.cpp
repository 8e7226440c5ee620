// km730s-ctl update FILE.bin: the firmware transfer with a progress bar.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/OfflineSupport.h"
#include "link/FirmwareTransfer.h"
#include "link/Frame.h"

namespace km730s::cli {
namespace {

std::atomic<bool> cancelRequested{false};
void OnInterrupt(int) { cancelRequested = true; }

// "[#######.............]  12/293 blocks   4%  1:10 left"
void DrawProgress(uint32_t done, uint32_t total, std::chrono::steady_clock::time_point start) {
  constexpr int kWidth = 30;
  const double fraction = total ? static_cast<double>(done) / total : 1.0;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::string left = "--:--";
  if (done > 0) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long seconds = static_cast<long>(elapsed / done * (total - done) + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    left = text;
  }
  std::fprintf(stderr, "\r[%s] %4u/%u blocks %3d%%  %s left ", bar.c_str(), done, total,
               static_cast<int>(fraction * 100), left.c_str());
  std::fflush(stderr);
}

}  // namespace

int RunUpdate(const std::vector<std::string>& args, const GlobalOptions& options) {
  if (args.size() != 1) return offline::UsageError("update takes FILE.bin");
  Endpoint receiver;
  if (!ParseIpv4(options.receiver, receiver.address)) return offline::UsageError("--receiver takes an IPv4 address");
  receiver.port = options.port;
  UpdateOptions update;
  update.receiver = receiver;
  update.cancel = &cancelRequested;
  std::chrono::steady_clock::time_point blocksStart;
  update.onProgress = [&blocksStart](uint32_t done, uint32_t total) {
    // Time left counts from the first block, after the start message's wait.
    if (done == 0) blocksStart = std::chrono::steady_clock::now();
    DrawProgress(done, total, blocksStart);
  };
  std::signal(SIGINT, OnInterrupt);
  const UpdateResult result = TransferImage(args[0], update);
  std::signal(SIGINT, SIG_DFL);
  std::fprintf(stderr, "\n");
  if (!result.ok) {
    std::fprintf(stderr, "km730s-ctl: %s: %s\n", result.message.c_str(), result.reason.c_str());
    return kExitFailure;
  }
  std::printf("%s\n", result.message.c_str());
  return kExitOk;
}

}  // namespace km730s::cli
