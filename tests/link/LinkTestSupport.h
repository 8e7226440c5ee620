#pragma once
// What the link tests share: a settable clock and an owner that applies the
// link's events to a model the way the panel's UI thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

#include "eq/EqModel.h"
#include "link/Link.h"
#include "link/LinkEventQueue.h"

namespace km730s::test {

constexpr std::chrono::seconds kGenerous{10};

class FakeClock {
 public:
  SteadyClock::time_point Now() const { return SteadyClock::time_point(std::chrono::milliseconds(ms_.load())); }
  void Advance(std::chrono::milliseconds d) { ms_ += d.count(); }
  ClockFunction Function() {
    return [this] { return Now(); };
  }

 private:
  std::atomic<long long> ms_{1'000'000};
};

// Polls a condition that no event announces, until a generous deadline.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kGenerous) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

template <typename T>
bool Is(const LinkEvent& e) {
  return std::holds_alternative<T>(e);
}

// Applies events to its model and keeps every event it saw.
class Owner {
 public:
  Owner() { model.InitFactoryPresets(); }

  // Applies events until one satisfies the predicate; false after the deadline.
  bool WaitFor(const std::function<bool(const LinkEvent&)>& predicate, std::chrono::milliseconds timeout = kGenerous) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      std::optional<LinkEvent> e = queue.Pop(left);
      if (!e) return false;
      Apply(*e);
      seen.push_back(*e);
      if (predicate(*e)) return true;
    }
  }
  template <typename T>
  bool WaitFor(std::chrono::milliseconds timeout = kGenerous) {
    return WaitFor([](const LinkEvent& e) { return Is<T>(e); }, timeout);
  }

  // The full read-back: first status, twenty presets and the second status.
  bool WaitForReadBack() {
    int statuses = 0, presets = 0;
    return WaitFor([&](const LinkEvent& e) {
      if (Is<link_event::Status>(e)) ++statuses;
      if (Is<link_event::Preset>(e)) ++presets;
      return statuses >= 2 && presets >= 20;
    });
  }

  template <typename T>
  int Count() const {
    int n = 0;
    for (const LinkEvent& e : seen) n += Is<T>(e) ? 1 : 0;
    return n;
  }
  // Applies whatever is queued now.
  void Drain() {
    while (auto e = queue.TryPop()) {
      Apply(*e);
      seen.push_back(*e);
    }
  }

  EqModel model;
  LinkEventQueue queue;
  std::vector<LinkEvent> seen;

 private:
  void Apply(const LinkEvent& event) {
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, link_event::Status>) ApplyStatusReply(model, e.reply);
          if constexpr (std::is_same_v<T, link_event::Preset>) ApplyPresetReply(model, e.reply);
          if constexpr (std::is_same_v<T, link_event::Level>) ApplyLevelReport(model, e.report);
          if constexpr (std::is_same_v<T, link_event::Notice>) ApplyStateNotice(model, e.notice);
          if constexpr (std::is_same_v<T, link_event::Address>) ApplyAddressReply(model, e.reply);
        },
        event);
  }
};

// The four fields a band carries on the wire.
inline void ExpectSameWireBand(const BandParams& a, const BandParams& b, const std::string& where) {
  EXPECT_EQ(a.frequency, b.frequency) << where;
  EXPECT_EQ(a.qStep, b.qStep) << where;
  EXPECT_EQ(a.gainStep, b.gainStep) << where;
  EXPECT_EQ(a.filterType, b.filterType) << where;
}

}  // namespace km730s::test
