#pragma once
// Ctrl+C and SIGTERM for the online commands: while a scope is alive the signal
// only raises a flag, which every wait polls, so the command can clean up (the
// report switch off, sockets closed) before it ends with kExitCancelled.
#include <atomic>

namespace km730s::cli {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

bool Interrupted();
const std::atomic<bool>& InterruptFlag();

// Says on stderr that the command was cancelled; returns kExitCancelled.
int Cancelled();

}  // namespace km730s::cli
