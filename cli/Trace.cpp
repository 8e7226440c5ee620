/*
 * Formats datagram events as text lines and supplies the observer that writes them to stderr. The
 * observer holds no state of its own apart from one lock shared by every copy.
 */
#include "cli/Trace.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "util/TerminalText.h"

namespace km730s::cli {

std::string TraceLine(const DatagramEvent& event) {
  const auto since = event.time.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // The remainder of the whole millisecond count is the part within the current second: 5123 ms
  // gives second 5 and ".123".
  const long millis = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec, millis);
  return std::string(clock) + (event.direction == DatagramDirection::kSent ? " > " : " < ") + event.peer.ToString() +
         " " + TerminalText(event.text);
}

DatagramObserver TraceObserver(const GlobalOptions& options) {
  if (!options.verbose) return {};
  return [](const DatagramEvent& event) {
    // Sender, receiver and sweep threads all trace: one whole line at a time.
    static std::mutex lines;
    // Built before the lock is taken, so threads wait for each other only during the write.
    const std::string line = TraceLine(event) + "\n";
    std::lock_guard lock(lines);
    std::fputs(line.c_str(), stderr);
  };
}

}  // namespace km730s::cli
