// Reconnecting: the backoff's delays, and a session that lost its simulator
// finding it again by itself, on the injected clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "LinkTestSupport.h"
#include "link/CommandSequences.h"
#include "link/Frame.h"
#include "link/Reconnect.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::Is;
using test::kGenerous;
using test::Owner;

// Checks the delays of ReconnectBackoff by themselves, then a whole Link that loses its Simulator
// and finds it again. ReconnectRig joins clock, simulator, Owner and Link; its Advance moves the
// injected time and ticks the link at once. A fixed draw of 0.5 makes the delays exact, so
// countdowns can be compared to the millisecond. Resends of band commands run without the test
// moving that clock.
TEST(ReconnectBackoff, DoublesUpToThirtySecondsWithJitterAndStartsOverOnSuccess) {
  struct Case {
    double draw;
    // The draw scales each delay by 0.8 + 0.4 * draw, so 0.99 turns 1000 into 1196. The doubling
    // stops at 30000 before scaling, hence 24000 for a draw of 0. The result is limited again,
    // hence 30000 and not 35880 for 0.99.
    std::vector<long> delaysMs;
  } cases[] = {
      {0.5, {1000, 2000, 4000, 8000, 16000, 30000, 30000}},
      {0.0, {800, 1600, 3200, 6400, 12800, 24000, 24000}},
      {0.99, {1196, 2392, 4784, 9568, 19136, 30000, 30000}},
  };
  for (const Case& c : cases) {
    ReconnectBackoff backoff([&] { return c.draw; });
    for (long expected : c.delaysMs) EXPECT_EQ(backoff.NextDelay().count(), expected) << c.draw;
    backoff.Reset();
    EXPECT_EQ(backoff.NextDelay().count(), c.delaysMs[0]) << c.draw;
  }
  // A source outside [0, 1) cannot push a delay past the limit or below zero.
  ReconnectBackoff wild([] { return 7.0; });
  // Forty rounds go far beyond the point where the doubling must stop.
  for (int i = 0; i < 40; ++i) EXPECT_LE(wild.NextDelay(), ReconnectBackoff::kMaxDelay);
  ReconnectBackoff negative([] { return -3.0; });
  // The draw is raised to 0, which gives the shortest first delay, 1000 * 0.8.
  EXPECT_EQ(negative.NextDelay().count(), 800);
}

const Ipv4 kLocal{127, 0, 144, 1};

struct ReconnectRig {
  ReconnectRig(uint16_t port, bool autoReconnect, LinkTuning tuning = {}, bool receiverUp = true)
      : link(owner.queue, clock.Function(), tuning) {
    options.address = "127.0.144." + std::to_string(port % 100 + 2);
    options.port = port;
    if (receiverUp) StartSimulator();
    SetLocalAddressOverride(kLocal);
    // Set before Open, so that the first connect already runs under these settings.
    link.SetReconnectBackoff(ReconnectBackoff([] { return 0.5; }));  // exact delays: 1 s, 2 s, 4 s ...
    link.SetAutoReconnect(autoReconnect);
    Ipv4 receiver{};
    ParseIpv4(options.address, receiver);
    EXPECT_TRUE(link.Open(receiver, kLocal, port));
  }
  ~ReconnectRig() { link.Close(); }

  void StartSimulator() {
    // Also used to bring the receiver back. The assignment destroys the previous simulator before
    // the new one starts on the same address and port, and the new log begins empty.
    sim = std::make_unique<Simulator>(options);
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
  }
  void Advance(std::chrono::milliseconds d) {
    clock.Advance(d);
    link.Tick(clock.Now());
  }
  // The next session event in the given state.
  std::optional<SessionStatus> WaitForState(SessionState state) {
    std::optional<SessionStatus> found;
    // Events passed over on the way are still applied and kept. On a timeout the result stays
    // empty.
    owner.WaitFor([&](const LinkEvent& e) {
      if (const auto* s = std::get_if<link_event::Session>(&e); s && s->status.state == state) found = s->status;
      return found.has_value();
    });
    return found;
  }

  // Declared before the link, whose clock function reads this object.
  FakeClock clock;
  SimulatorOptions options;
  std::unique_ptr<Simulator> sim;
  Owner owner;
  Link link;
};

struct Trigger {
  const char* name;
  uint16_t port;
  std::function<void(ReconnectRig&)> loseReceiver;
};

TEST(Reconnect, ASessionThatLostItsReceiverFindsItAgainByItself) {
  LinkTuning tuning;
  tuning.maxBandCopies = 3;
  const Trigger triggers[] = {
      {"report silence", 43151, [](ReconnectRig& rig) { rig.Advance(5s); }},
      {"abandoned band command", 43152,
       [](ReconnectRig& rig) {
         rig.link.Enqueue(BandCommand(rig.owner.model, 0, 0));
         // A failed ASSERT leaves only this lambda, not the test, so the caller checks the offline
         // state itself.
         ASSERT_TRUE(rig.owner.WaitFor<link_event::LinkLost>());
       }},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.name);
    ReconnectRig rig(t.port, true, tuning);
    ASSERT_TRUE(rig.owner.WaitForReadBack());
    ASSERT_EQ(rig.link.Session().state, SessionState::kOnline);
    // Lets the connect traffic finish before the simulator stops, so that the trigger alone causes
    // the loss.
    ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
    rig.sim->Stop();
    t.loseReceiver(rig);
    auto offline = rig.WaitForState(SessionState::kOffline);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->nextAttemptIn, 1000ms);
    EXPECT_TRUE(offline->offlineSince);

    // The first attempt finds nobody: no dialog, only a longer countdown.
    rig.Advance(999ms);
    EXPECT_EQ(rig.link.Session().state, SessionState::kOffline);
    EXPECT_EQ(rig.link.Session().nextAttemptIn, 1ms);
    rig.Advance(1ms);
    ASSERT_TRUE(rig.WaitForState(SessionState::kConnecting));
    // A single unanswered request ends an automatic attempt, unlike a first connect, which makes
    // four.
    rig.Advance(5s);
    offline = rig.WaitForState(SessionState::kOffline);
    ASSERT_TRUE(offline);
    // The second step of the backoff: the failed attempt doubled the delay.
    EXPECT_EQ(offline->nextAttemptIn, 2000ms);

    // The receiver is back: the next attempt connects with the full read-back.
    rig.StartSimulator();
    rig.Advance(2s);
    // WaitForReadBack counts from zero on each call, so this needs a complete second read-back.
    ASSERT_TRUE(rig.owner.WaitForReadBack());
    const SessionStatus online = rig.link.Session();
    EXPECT_EQ(online.state, SessionState::kOnline);
    EXPECT_FALSE(online.offlineSince);
    EXPECT_FALSE(online.nextAttemptIn);
    EXPECT_TRUE(rig.link.IsConnected());
    EXPECT_TRUE(rig.sim->WaitForPrefix("%K,01,01,", kGenerous));
    rig.owner.Drain();
    EXPECT_EQ(rig.owner.Count<link_event::ConnectFailed>(), 0);
  }
}

TEST(Reconnect, AFailedFirstConnectIsTriedAgainAfterItsDialog) {
  ReconnectRig rig(43153, true, {}, false);
  // One timeout of five seconds for each of the four status requests of a first connect.
  for (int request = 0; request < 4; ++request) rig.Advance(5s);
  ASSERT_TRUE(rig.owner.WaitFor<link_event::ConnectFailed>());
  const auto offline = rig.WaitForState(SessionState::kOffline);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->nextAttemptIn, 1000ms);
  rig.StartSimulator();
  rig.Advance(1s);
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  EXPECT_EQ(rig.link.Session().state, SessionState::kOnline);
}

TEST(Reconnect, ALossDuringTheCountdownDoesNotPushItBack) {
  LinkTuning tuning;
  tuning.maxBandCopies = 3;
  ReconnectRig rig(43155, true, tuning);
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  rig.sim->Stop();
  rig.Advance(5s);
  ASSERT_EQ(rig.link.Session().nextAttemptIn, 1000ms);
  // An edit sent meanwhile is abandoned: the attempt still comes after one second.
  rig.link.Enqueue(BandCommand(rig.owner.model, 0, 0));
  ASSERT_TRUE(rig.owner.WaitFor<link_event::LinkLost>());
  // The clock has not moved, so the whole second is left. Starting the countdown anew would have
  // taken the next step, 2000 ms.
  EXPECT_EQ(rig.link.Session().nextAttemptIn, 1000ms);
}

TEST(Reconnect, OffByDefaultAndEndedByDisconnect) {
  ReconnectRig rig(43154, false);
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  rig.sim->Stop();
  rig.StartSimulator();  // a fresh log: nothing should reach it
  // Sixty seconds, twice the longest delay, so a pending attempt would have fallen due.
  for (int i = 0; i < 12; ++i) rig.Advance(5s);
  EXPECT_FALSE(rig.link.Session().nextAttemptIn);
  EXPECT_EQ(rig.sim->ReceivedCount(), 0u);

  // After a disconnect, switching it on tries nothing.
  rig.link.Disconnect();
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  rig.link.SetAutoReconnect(true);
  for (int i = 0; i < 12; ++i) rig.Advance(5s);
  EXPECT_EQ(rig.link.Session().state, SessionState::kOffline);
  // Switching it on schedules an attempt only for a session that was lost, not for one the user
  // ended.
  EXPECT_FALSE(rig.link.Session().nextAttemptIn);
  EXPECT_FALSE(rig.link.Bookkeeping().connectPending);
}

}  // namespace
}  // namespace km730s
