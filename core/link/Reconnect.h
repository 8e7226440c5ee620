#pragma once
// When a session that lost its receiver tries again, and how it tells its owner
// where it stands. The backoff is pure: the link asks it for the next delay and
// waits that long on its own clock, so tests drive it with a settable clock.
#include <chrono>
#include <functional>
#include <optional>

namespace km730s {

enum class SessionState { kOnline, kConnecting, kOffline };

struct SessionStatus {
  SessionState state = SessionState::kOffline;
  // When the receiver was lost, for display; kept through the reconnect
  // attempts, empty once online or before anything was lost.
  std::optional<std::chrono::system_clock::time_point> offlineSince;
  // Offline with a reconnect scheduled: the time left until the attempt.
  std::optional<std::chrono::milliseconds> nextAttemptIn;
};

// Delays of 1, 2, 4, ... s up to 30 s, each moved by up to a fifth either way
// so that many sessions lost together do not all try again at once.
class ReconnectBackoff {
 public:
  // Uniform draws in [0, 1); the default is a generator seeded by the system.
  using RandomSource = std::function<double()>;

  static constexpr std::chrono::milliseconds kFirstDelay{1000};
  static constexpr std::chrono::milliseconds kMaxDelay{30000};
  static constexpr double kJitter = 0.2;

  explicit ReconnectBackoff(RandomSource random = {});

  // The delay before the next attempt; each call doubles the next one.
  std::chrono::milliseconds NextDelay();
  // After a successful connect: the next loss starts again at one second.
  void Reset() { failures_ = 0; }
  int Failures() const { return failures_; }

 private:
  RandomSource random_;
  int failures_ = 0;
};

}  // namespace km730s
