/*
 * Turns a count of failed attempts into a jittered wait: NextDelay raises the count and Reset
 * clears it.
 */
#include "link/Reconnect.h"

#include <algorithm>
#include <memory>
#include <random>

namespace km730s {

ReconnectBackoff::ReconnectBackoff(RandomSource random) : random_(std::move(random)) {
  if (!random_) {
    auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
    random_ = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
  }
}

std::chrono::milliseconds ReconnectBackoff::NextDelay() {
  // Doubling stops at the limit, so the count never overflows the shift.
  const int doublings = std::min(failures_, 5);
  const auto base = std::min(kFirstDelay * (1 << doublings), kMaxDelay);
  if (failures_ < 1000) ++failures_;
  const double draw = std::clamp(random_(), 0.0, 1.0);
  const double factor = 1.0 + kJitter * (2.0 * draw - 1.0);
  const auto delay = std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base.count()) * factor));
  // Capped again after the jitter: at the 30000 ms base a draw of 1.0 gives a factor of 1.2 and
  // 36000 ms, which comes back as 30000.
  return std::min(delay, kMaxDelay);
}

}  // namespace km730s
