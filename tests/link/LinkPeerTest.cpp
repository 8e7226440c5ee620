// The link against a small in-test peer that plays the receiver, for what the
// simulator would never send: oversize and short datagrams, replies held back
// during an acknowledgement wait, address replies.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "LinkTestSupport.h"
#include "ReplyText.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::Framed;
using test::Is;
using test::kGenerous;
using test::Owner;

// Drives a Link over loopback UDP against a bare socket, so the test body decides what is answered
// and when. PeerRig opens the socket, then the link. Datagrams sent to the link come back as
// events in the Owner's queue, and the test thread takes them out and applies them to a model
// while it waits. Because events are taken in order, a harmless notice sent last works as a
// marker: once it arrives, whatever was sent before it has been handled. Timing tests move a
// FakeClock by hand and then call Tick. The other deadlines run on real time.
const Ipv4 kLocal{127, 0, 7, 1};
const Ipv4 kPeerAddress{127, 0, 7, 2};

std::string StatusReplyText() {
  test::ReplyBody body('Z', 312);
  body.Put(307, "1").Put(308, "1").Put(310, "1");
  return body.Message();
}

struct PeerRig {
  explicit PeerRig(uint16_t port, ClockFunction clock = {}) : link(owner.queue, std::move(clock)), panel{kLocal, port} {
    // The peer is bound before the link opens because opening already sends the first status
    // request. With no socket there yet, that datagram would be lost and Connect would have to
    // wait for a repeat.
    EXPECT_TRUE(peer.Open(kPeerAddress, port));
    SetLocalAddressOverride(kLocal);
    EXPECT_TRUE(link.Open(kPeerAddress, kLocal, port));
  }
  ~PeerRig() { link.Close(); }

  // The next datagram the panel sent whose text starts with the prefix.
  std::optional<std::string> Expect(std::string_view prefix) {
    // This deadline uses real time even in tests that inject a FakeClock, because it waits for
    // actual socket traffic.
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < deadline) {
      // Datagrams that don't match are consumed and dropped. Callers must therefore name the
      // prefixes in the order the link sends them.
      const auto d = peer.Receive(100);
      if (d && d->data.rfind(prefix, 0) == 0) return d->data;
    }
    return std::nullopt;
  }
  void Send(std::string_view text) { peer.SendTo(panel, text); }

  // Answers the status request and swallows the read-back.
  void Connect(bool requestSeen = false) {
    // Pass true when the test has already taken the first status request off the socket. Waiting
    // for it again would only find a later one.
    if (!requestSeen) {
      ASSERT_TRUE(Expect("%Z,"));
    }
    Send(StatusReplyText());
    ASSERT_TRUE(owner.WaitFor<link_event::Status>());
    // The preset requests arrive before this one and are skipped by Expect. The report switch has
    // to be awaited before the second status request, or Expect would discard it.
    ASSERT_TRUE(Expect("%K,01,01,"));
    ASSERT_TRUE(Expect("%Z,"));
    ASSERT_TRUE(link.WaitUntilSent(kGenerous));
    // This peer answers no preset request: what the link asked again is not part of the test.
    while (peer.Receive(0)) {
    }
  }

  // Declared before the link, which is built on owner.queue, so the queue is also destroyed after
  // the link.
  Owner owner;
  UdpSocket peer;
  Link link;
  Endpoint panel;
};

TEST(LinkWithPeer, DatagramsOfTheBufferSizeOrMoreAreRefused) {
  PeerRig rig(42701);
  // A valid report padded with NULs: the cut at the first NUL would accept it.
  const std::string report = Framed("K,01,8040,");
  // 1024 and 1023 sit on either side of the limit: the first is refused, the second delivered.
  struct Case {
    std::size_t size;
    bool delivered;
  } cases[] = {{4096, false}, {1024, false}, {1023, true}};
  for (const Case& c : cases) {
    std::string padded = report;
    padded.resize(c.size, '\0');
    rig.Send(padded);
    // Without a marker in each round, a refused datagram could not be told from one still under
    // way.
    rig.Send(Framed("N,01,00,11,0000,"));  // marker
    ASSERT_TRUE(rig.owner.WaitFor<link_event::Notice>());
  }
  EXPECT_EQ(rig.owner.Count<link_event::Level>(), 1);
  // 80 are the first two hex digits of the report's 8040.
  EXPECT_EQ(rig.owner.model.link.level[0], 0x80);
}

TEST(LinkWithPeer, ShortTextsAndTheNulCut) {
  PeerRig rig(42702);
  rig.link.Enqueue(BandCommand(rig.owner.model, 0, 0));
  // Seeing the command on the wire first means the link is waiting for an acknowledgement when the
  // short texts arrive.
  ASSERT_TRUE(rig.Expect("%E,"));
  rig.Send("%E#");                        // 3 characters
  // The explicit length 8 keeps the embedded NUL and what follows it. Built from the bare literal,
  // the string would end after 3 characters.
  rig.Send(std::string("%E,\0,00#", 8));  // 3 characters before the NUL
  rig.Send(Framed("N,01,00,11,0000,"));   // marker
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Notice>());
  // The marker has been handled and the wait is still open, so neither short text counted as an
  // acknowledgement.
  EXPECT_TRUE(rig.link.Bookkeeping().ackPending);
  rig.Send("%E,00#");  // 6 characters: an acknowledgement
  EXPECT_TRUE(rig.owner.WaitFor<link_event::BandAcknowledged>());
}

TEST(LinkWithPeer, RepliesDuringAnAcknowledgementWaitAreDispatched) {
  PeerRig rig(42703);
  rig.link.Enqueue(BandCommand(rig.owner.model, 1, 9));
  // Channel index 1 and band index 9 go out one-based, as 02 and hexadecimal 0A.
  ASSERT_TRUE(rig.Expect("%E,01,02,01,0A,"));
  test::ReplyBody preset('Y', 106);
  preset.Put(5, "02").Put(8, "04");
  // Each band takes ten characters, so band 9 starts at 11 + 90 = 101. Its leading 0BB8 is
  // hexadecimal for 3000, the frequency checked below.
  for (int b = 0; b < kBands; ++b) preset.Put(11 + 10 * b, "0BB8140F01");
  rig.Send(preset.Message());
  rig.Send(Framed("N,01,10,23,0500,"));
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Notice>());
  EXPECT_EQ(rig.owner.Count<link_event::Preset>(), 1);
  // The reply's one-based 02 and 04 become bank 1 and slot 3.
  EXPECT_EQ(rig.owner.model.Bank(1).Preset(3, 9).frequency, 3000);
  EXPECT_EQ(rig.owner.Count<link_event::BandAcknowledged>(), 0);
  rig.Send("%E,00#");
  EXPECT_TRUE(rig.owner.WaitFor<link_event::BandAcknowledged>());
}

TEST(LinkWithPeer, ReportsLightTheIndicatorAgainAfterSilence) {
  FakeClock clock;
  PeerRig rig(42704, clock.Function());
  rig.Connect();
  rig.Send(StatusReplyText());  // the second status reply lights the indicator
  ASSERT_TRUE(rig.owner.WaitFor<link_event::ReportsResumed>());
  clock.Advance(5s);
  rig.link.Tick(clock.Now());
  ASSERT_TRUE(rig.owner.WaitFor<link_event::ReportSilence>());
  rig.Send(Framed("K,01,FF00,"));
  // WaitFor discards what it passes over, so these two waits also fix the order: the resumed event
  // must come before the level, or the second wait would time out.
  ASSERT_TRUE(rig.owner.WaitFor<link_event::ReportsResumed>());
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Level>());
  // The report restarted the five seconds.
  clock.Advance(4s);
  rig.link.Tick(clock.Now());
  // This report is the marker for the tick above. A silence event raised at four seconds would be
  // in the queue ahead of it and would be counted below.
  rig.Send(Framed("K,01,0000,"));
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Level>());
  EXPECT_EQ(rig.owner.Count<link_event::ReportSilence>(), 1);
  EXPECT_TRUE(rig.link.Bookkeeping().indicatorLit);
}

TEST(LinkWithPeer, LevelsBeforeTheConnectDoNotTouchTheIndicator) {
  PeerRig rig(42705);
  rig.Send(Framed("K,01,FF00,"));
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Level>());
  // WaitFor stops at the event it matched, so the last entry in seen is that level.
  EXPECT_FALSE(std::get<link_event::Level>(rig.owner.seen.back()).connected);
  EXPECT_EQ(rig.owner.Count<link_event::ReportsResumed>(), 0);
}

TEST(LinkWithPeer, AddressChangeOutcomesOnTheInjectedClock) {
  FakeClock clock;
  PeerRig rig(42706, clock.Function());
  // Nothing has answered the status request yet, so the change is refused without being sent.
  EXPECT_EQ(rig.link.ApplyAddress({10, 0, 0, 5}, "KM-RX01", "KM-730S"), ApplyAddressResult::kNotConnected);
  rig.Connect();
  ASSERT_EQ(rig.link.ApplyAddress({10, 0, 0, 5}, "KM-RX01", "KM-730S"), ApplyAddressResult::kSent);
  EXPECT_EQ(rig.link.ApplyAddress({10, 0, 0, 6}, "KM-RX01", "KM-730S"), ApplyAddressResult::kAlreadySetting);
  const auto sent = rig.Expect("%L,");
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, BuildAddressChange(1, "010.000.000.005", 42706, "KM-RX01", "KM-730S"));

  // No reply: the error comes on the first tick past 20 whole seconds.
  clock.Advance(20s);
  rig.link.Tick(clock.Now());
  clock.Advance(1s);
  rig.link.Tick(clock.Now());
  ASSERT_TRUE(rig.owner.WaitFor<link_event::AddressChangeTimedOut>());
  EXPECT_TRUE(rig.link.IsConnected());

  // Confirmed: the next tick takes the link offline.
  ASSERT_EQ(rig.link.ApplyAddress({10, 0, 0, 5}, "KM-RX01", "KM-730S"), ApplyAddressResult::kSent);
  // Port and name differ on purpose from what was requested, so the checks below can tell the
  // reply's values from ours.
  rig.Send(Framed("L,01,010.000.000.005:40000,NEWNAME,KM-730S,"));
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Address>());
  EXPECT_EQ(std::get<link_event::Address>(rig.owner.seen.back()).reply.port, 40000);
  // The clock has not moved since the reply: the confirmation alone makes this tick act.
  rig.link.Tick(clock.Now());
  ASSERT_TRUE(rig.owner.WaitFor<link_event::AddressChanged>());
  EXPECT_FALSE(rig.link.IsConnected());
  EXPECT_EQ(rig.owner.model.link.Name(), "NEWNAME");
}

TEST(LinkWithPeer, DisconnectSendsReportsOffWhateverTheState) {
  PeerRig rig(42707);
  ASSERT_TRUE(rig.Expect("%Z,"));
  rig.link.Disconnect();  // offline: only the report switch
  // Expect returns an optional, so this comparison also fails when nothing arrives in time.
  EXPECT_EQ(rig.Expect("%K,"), "%K,01,00,5661#");
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  // A disconnect while offline leaves the link running, which is what lets the late status reply
  // below still connect it.
  EXPECT_TRUE(rig.link.Bookkeeping().running);
  rig.Connect(true);
  rig.link.Disconnect();
  EXPECT_EQ(rig.Expect("%K,"), "%K,01,00,5661#");
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  EXPECT_FALSE(rig.link.IsConnected());
  EXPECT_FALSE(rig.link.Bookkeeping().running);
}

TEST(LinkWithPeer, BookkeepingGoesIntoTheRecord) {
  PeerRig rig(42708);
  rig.Connect();
  LinkState state;
  // Stands for state the caller already holds. FillLinkState must leave it alone, which the check
  // on gain[1] confirms.
  state.gain = {3, 4};
  rig.link.FillLinkState(state);
  EXPECT_EQ(state.connected, 1);
  EXPECT_EQ(state.connectPending, 0);
  EXPECT_EQ(state.gain[1], 4);
  EXPECT_NE(state.lastStatusRequestTime.year, 0);
  EXPECT_NE(state.lastReportTime.year, 0);
}

TEST(LinkWithPeer, PresetsThatDidNotArriveAreAskedAgainThenReported) {
  PeerRig rig(42709);
  // Preset A3 is never answered, B5 only the second time, B7 only the fourth.
  const auto dropped = [](int channel, int preset, int asked) {
    // Channel and preset are one-based here, and asked is 1 for the first request.
    return (channel == 1 && preset == 3) || (channel == 2 && preset == 5 && asked == 1) ||
           (channel == 2 && preset == 7 && asked <= 3);
  };
  // Guards the counters, which the responder thread writes and the test body reads.
  std::mutex mutex;
  std::map<std::pair<int, int>, int> asked;
  std::atomic<bool> stop{false};
  std::thread responder([&] {
    while (!stop) {
      const auto d = rig.peer.Receive(50);
      if (!d) continue;
      if (d->data.rfind("%Z,", 0) == 0) rig.Send(StatusReplyText());
      for (int channel = 1; channel <= kChannels; ++channel) {
        for (int preset = 1; preset <= kSlots; ++preset) {
          // The request is not parsed but compared with the text of every possible request, so a
          // malformed one gets no answer.
          if (d->data != BuildPresetRequest(1, channel, preset)) continue;
          std::lock_guard lock(mutex);
          // A new map entry starts at zero, so the increment yields 1 on the first request.
          // Withheld replies are counted too.
          if (dropped(channel, preset, ++asked[{channel, preset}])) continue;
          test::ReplyBody reply('Y', 106);
          // The preset number is two hexadecimal digits, so 10 has to be written 0A.
          reply.Put(5, "0" + std::to_string(channel)).Put(8, preset == 10 ? "0A" : "0" + std::to_string(preset));
          for (int b = 0; b < kBands; ++b) reply.Put(11 + 10 * b, "0BB8140F01");
          rig.Send(reply.Message());
        }
      }
    }
  });
  ASSERT_TRUE(rig.owner.WaitFor<link_event::PresetsMissing>());
  stop = true;
  responder.join();
  // A3 as zero-based channel and slot.
  EXPECT_EQ(std::get<link_event::PresetsMissing>(rig.owner.seen.back()).missing, (std::vector<PresetId>{{0, 2}}));
  // All twenty presets except A3, each delivered once.
  EXPECT_EQ(rig.owner.Count<link_event::Preset>(), 19);
  EXPECT_EQ(rig.owner.model.Bank(1).Preset(6, 0).frequency, 3000);
  std::lock_guard lock(mutex);
  EXPECT_EQ((asked[{1, 3}]), 4);  // the read-back and three rounds
  EXPECT_EQ((asked[{2, 5}]), 2);
  EXPECT_EQ((asked[{2, 7}]), 4);
  // A preset that arrived the first time is not asked for again.
  EXPECT_EQ((asked[{1, 4}]), 1);
}

}  // namespace
}  // namespace km730s
