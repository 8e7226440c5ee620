/*
 * A SIGINT or SIGTERM that arrives while an InterruptScope lives sets one process-wide flag for
 * callers to poll, and the scope's end gives both signals their default action again.
 */
#include "cli/Interrupt.h"

#include <csignal>
#include <cstdio>

#include "cli/CliCommand.h"

namespace km730s::cli {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) { interrupted = true; }

}  // namespace

InterruptScope::InterruptScope() {
  // Cleared before the handlers go in, so a cancel left from an earlier scope does not end this
  // one.
  interrupted = false;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

InterruptScope::~InterruptScope() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

bool Interrupted() { return interrupted.load(); }
const std::atomic<bool>& InterruptFlag() { return interrupted; }

int Cancelled() {
  std::fprintf(stderr, "km730s-ctl: cancelled\n");
  return kExitCancelled;
}

}  // namespace km730s::cli
