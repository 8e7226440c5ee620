// The link against the real simulator on loopback. Each test has its own
// simulator address and port, so the tests run in parallel with everything else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "LinkTestSupport.h"
#include "ReplyText.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::Is;
using test::kGenerous;
using test::Owner;

// Runs a Link against a Simulator in the same process, joined by loopback UDP. Rig starts the
// simulator, then opens the link, which begins connecting by itself. Events go through the Owner
// into a model, so a test can compare three things: that model, the simulator's own state and its
// log of received messages. SimulatorOptions choose the misbehaviour, such as loss, silence or
// missing reports. WaitUntilSent covers only the sending side, so tests drain the Owner before
// they count events.
const Ipv4 kLocal{127, 0, 6, 1};

struct Rig {
  explicit Rig(uint16_t port, SimulatorOptions options = {}, ClockFunction clock = {}, LinkTuning tuning = {})
      : link(owner.queue, std::move(clock), tuning) {
    // Spreads the ports over addresses: 42601 % 200 + 2 gives 127.0.6.3. The last part stays
    // between 2 and 201, clear of the link's own .1 and of the .250 used for a stranger.
    options.address = "127.0.6." + std::to_string(port % 200 + 2);
    options.port = port;
    sim = std::make_unique<Simulator>(options);
    std::string error;
    // Started before the link opens, so that the first status request finds a listener.
    started = sim->Start(&error);
    EXPECT_TRUE(started) << error;
    SetLocalAddressOverride(kLocal);
    Ipv4 receiver{};
    ParseIpv4(options.address, receiver);
    opened = link.Open(receiver, kLocal, port);
    EXPECT_TRUE(opened);
  }
  ~Rig() { link.Close(); }

  std::size_t CountPrefix(std::string_view prefix) const {
    std::size_t n = 0;
    // The conditional applies to the whole && expression, so a message counts only if it was not
    // dropped and has the prefix.
    for (const ReceivedMessage& m : sim->Received()) n += !m.dropped && m.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  Owner owner;
  std::unique_ptr<Simulator> sim;
  Link link;
  bool started = false, opened = false;
};

// A preset file whose every band differs, for the simulator to start from.
std::string DistinctStateFile() {
  EqModel m;
  m.InitFactoryPresets();
  for (int c = 0; c < kChannels; ++c) {
    PresetBank& bank = m.Bank(c);
    for (int slot = 0; slot < kSlots; ++slot) {
      for (int b = 0; b < kBands; ++b) {
        BandParams& p = bank.Preset(slot, b);
        // Slot, band and channel each shift the value, so a mix-up in the read-back shows. Slot 3,
        // band 2 on channel 0 gives 100 + 111 + 6 = 217.
        p.frequency = static_cast<int16_t>(100 + 37 * slot + 3 * b + 500 * c);
        // The remainders keep each field within bounds: gain steps 0 to 30, Q steps 2 to 200,
        // filter types 0 to 2.
        p.gainStep = static_cast<int16_t>((slot + 2 * b + c) % 31);
        p.qStep = static_cast<int16_t>(2 + (7 * slot + b + c) % 199);
        p.filterType = static_cast<uint8_t>((slot + b + c) % 3);
      }
    }
    bank.currentPreset = c == 0 ? 3 : 7;
    for (int b = 0; b < kBands; ++b) bank.liveBands[b] = bank.Preset(bank.currentPreset, b);
    // The slots hold 7 for this band on channel 0 and 12 on channel 1, so 29 differs from both.
    bank.liveBands[2].gainStep = 29;  // live bands that are not a copy of the slot
  }
  m.link.gain = {12, 5};
  m.link.feedback = {1, 0};
  m.link.echoValue = {4, 9};
  // mkdtemp writes the unique name into this buffer, so it must be a writable array. A fresh
  // directory keeps parallel tests apart.
  char dir[] = "/tmp/km730s-link-test-XXXXXX";
  const std::string path = std::string(mkdtemp(dir)) + "/state.dat";
  EXPECT_TRUE(SaveFile(m, path));
  return path;
}

TEST(LinkWithSimulator, ConnectReadBackFillsBothBanksAsTheSimulatorHoldsThem) {
  SimulatorOptions options;
  options.stateFile = DistinctStateFile();
  Rig rig(42601, options);
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  EXPECT_TRUE(rig.link.IsConnected());
  // Taken after the read-back, when both sides should have settled.
  const SimulatorState s = rig.sim->State();
  const EqModel& m = rig.owner.model;
  for (int c = 0; c < kChannels; ++c) {
    for (int slot = 0; slot < kSlots; ++slot) {
      for (int b = 0; b < kBands; ++b)
        test::ExpectSameWireBand(m.Bank(c).Preset(slot, b), s.banks[c].Preset(slot, b),
                                 "channel " + std::to_string(c) + " slot " + std::to_string(slot));
    }
    for (int b = 0; b < kBands; ++b) test::ExpectSameWireBand(m.Bank(c).liveBands[b], s.banks[c].liveBands[b], "live");
    EXPECT_EQ(m.Bank(c).currentPreset, s.banks[c].currentPreset);
    EXPECT_EQ(m.link.gain[c], s.gain[c]);
    EXPECT_EQ(m.link.echoValue[c], s.echoValue[c]);
    EXPECT_EQ(m.link.feedback[c], s.feedback[c]);
  }
  EXPECT_EQ(m.channelSelection, s.channelSelection);
  // Compared with the value from the file, since two sides that both held defaults would also pass
  // the checks above.
  EXPECT_EQ(m.Bank(0).currentPreset, 3);

  // The simulator saw the connect sequence in order: Z, Y 1/1 .. 2/10, K on, Z.
  std::vector<std::string> texts;
  for (const ReceivedMessage& r : rig.sim->Received()) texts.push_back(r.text);
  // At least 23 messages: 1 status request, 20 preset requests, the report switch and 1 more
  // status request. Later traffic is allowed.
  ASSERT_GE(texts.size(), 23u);
  EXPECT_EQ(texts[0], BuildStatusRequest(kLocal, 42601));
  // i = 9 is channel 1, preset 10, and i = 10 is channel 2, preset 1.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(texts[1 + i], BuildPresetRequest(1, 1 + i / 10, 1 + i % 10));
  EXPECT_EQ(texts[21], "%K,01,01,C660#");
  EXPECT_EQ(texts[22], BuildStatusRequest(kLocal, 42601));
}

TEST(LinkWithSimulator, EditsReachTheSimulator) {
  Rig rig(42602);
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  EqModel& m = rig.owner.model;
  m.channelSelection = kSelectLinked;
  for (int c = 0; c < kChannels; ++c) {
    BandParams& band = m.Bank(c).liveBands[4];
    band.frequency = 2345;
    band.gainStep = 22;
    band.qStep = 44;
    band.filterType = kHighShelf;
  }
  // The commands are built from the model's current values, so the model is edited first.
  rig.link.Enqueue(BandEditSequence(m, 4));
  m.link.gain[1] = 17;
  rig.link.Enqueue(ChannelGainSequence(m, 1));
  m.link.feedback = {1, 1};
  rig.link.Enqueue(FeedbackSequence(m));
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  rig.owner.Drain();
  // The linked selection sends the band once per channel, which gives two acknowledgements. The
  // gain and feedback commands add none.
  EXPECT_EQ(rig.owner.Count<link_event::BandAcknowledged>(), 2);

  const SimulatorState s = rig.sim->State();
  for (int c = 0; c < kChannels; ++c) test::ExpectSameWireBand(s.banks[c].liveBands[4], m.Bank(c).liveBands[4], "edit");
  EXPECT_EQ(s.gain[1], 17);
  EXPECT_EQ(s.feedback[0], 1);
  EXPECT_EQ(s.feedback[1], 1);
}

TEST(LinkWithSimulator, ResendsUntilAcknowledged) {
  struct Case {
    uint16_t port;
    double loss;
    int ackEvery;
    // With no loss and every third copy acknowledged, exactly 3 copies must arrive. With half the
    // messages lost the number is left to chance.
    std::size_t exactCopies;  // 0: any number
  } cases[] = {{42603, 0.0, 3, 3}, {42604, 0.5, 1, 0}};
  for (const Case& c : cases) {
    SimulatorOptions options;
    options.lossProbability = c.loss;
    options.seed = 11;
    options.ackEvery = c.ackEvery;
    Rig rig(c.port, options);
    EqModel m = rig.owner.model;
    m.Bank(0).liveBands[0].frequency = 777;
    const LinkCommand band = BandCommand(m, 0, 0);
    rig.link.Enqueue(band);
    ASSERT_TRUE(rig.owner.WaitFor<link_event::BandAcknowledged>()) << c.port;
    ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
    const auto log = rig.sim->Received();
    // Matches the complete command text and leaves out lost copies, since only copies that got
    // through can be acknowledged.
    const auto copies = std::count_if(log.begin(), log.end(),
                                      [&](const ReceivedMessage& r) { return r.text == band.text && !r.dropped; });
    if (c.exactCopies) {
      EXPECT_EQ(static_cast<std::size_t>(copies), c.exactCopies);
    }
    EXPECT_GE(copies, 1);
    EXPECT_EQ(rig.sim->State().banks[0].liveBands[0].frequency, 777);
    EXPECT_FALSE(rig.link.Bookkeeping().ackPending);
  }
}

TEST(LinkWithSimulator, AbandonsABandCommandAndReportsTheLinkLost) {
  SimulatorOptions options;
  options.silent = true;
  LinkTuning tuning;
  // A low limit, so the link gives up quickly.
  tuning.maxBandCopies = 5;
  Rig rig(42605, options, {}, tuning);
  const LinkCommand first = BandCommand(rig.owner.model, 0, 1);
  const LinkCommand second = BandCommand(rig.owner.model, 1, 1);
  // Queued together, so the second command is still waiting when the first is given up.
  rig.link.Enqueue(CommandList{first, second});
  ASSERT_TRUE(rig.owner.WaitFor<link_event::BandAbandoned>());
  ASSERT_TRUE(rig.owner.WaitFor<link_event::LinkLost>());
  EXPECT_TRUE(rig.link.WaitUntilSent(kGenerous));
  EXPECT_FALSE(rig.link.IsConnected());
  EXPECT_FALSE(rig.link.Bookkeeping().ackPending);
  // A silent simulator still logs what it receives, so the copies can be counted.
  EXPECT_EQ(rig.CountPrefix(first.text), 5u);
  EXPECT_EQ(rig.CountPrefix(second.text), 0u);  // the rest of the queue is dropped
}

TEST(LinkWithSimulator, AStrangersDatagramsChangeNothing) {
  SimulatorOptions options;
  // With reports off, a level event could only come from a forged datagram.
  options.noReports = true;
  Rig rig(42606, options);
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  const EqModel before = rig.owner.model;

  // Same port on another address, and the receiver's address on another port.
  UdpSocket otherAddress, otherPort;
  ASSERT_TRUE(otherAddress.Open({127, 0, 6, 250}, 42606));
  ASSERT_TRUE(otherPort.Open(rig.sim->CurrentEndpoint().address, 42699));
  const Endpoint panel{kLocal, 42606};
  const std::string forged[] = {
      test::Framed("N,01,11,AA,1E1E,"),
      test::Framed("K,01,FFFF,"),
      test::Framed("L,01,127.000.006.250:42606,EVILNAM,EVILMOD,"),
  };
  for (const std::string& text : forged) {
    otherAddress.SendTo(panel, text);
    otherPort.SendTo(panel, text);
  }
  // A real notice after the forged ones marks where to stop looking.
  ASSERT_TRUE(rig.sim->Execute("gain A 9"));
  ASSERT_TRUE(rig.owner.WaitFor<link_event::Notice>());
  // A forged notice that was accepted would have reached the queue before the real one and ended
  // the wait above early.
  EXPECT_EQ(rig.owner.Count<link_event::Notice>(), 1);
  EXPECT_EQ(rig.owner.Count<link_event::Level>(), 0);
  EXPECT_EQ(rig.owner.Count<link_event::Address>(), 0);
  EXPECT_EQ(rig.owner.model.link.gain[0], 9);
  EXPECT_EQ(rig.owner.model.link.feedback, before.link.feedback);
  EXPECT_EQ(rig.owner.model.Bank(1).currentPreset, before.Bank(1).currentPreset);
  EXPECT_FALSE(rig.link.Bookkeeping().addressChangeConfirmed);
}

TEST(LinkWithSimulator, ReportSilenceAfterFiveSecondsOnTheInjectedClock) {
  FakeClock clock;
  SimulatorOptions options;
  // Real reports would keep restarting the five seconds.
  options.noReports = true;
  Rig rig(42607, options, clock.Function());
  ASSERT_TRUE(rig.owner.WaitForReadBack());
  // The silence event depends on a lit indicator, so this is checked before time moves.
  ASSERT_TRUE(rig.link.Bookkeeping().indicatorLit);
  clock.Advance(4999ms);
  rig.link.Tick(clock.Now());
  // Brings the total to exactly 5000 ms, at which the silence must already be told.
  clock.Advance(1ms);
  rig.link.Tick(clock.Now());
  ASSERT_TRUE(rig.owner.WaitFor<link_event::ReportSilence>());
  EXPECT_TRUE(rig.link.IsConnected());
  EXPECT_FALSE(rig.link.Bookkeeping().indicatorLit);
  // Silence is told once, not on every five seconds that follow.
  clock.Advance(5s);
  rig.link.Tick(clock.Now());
  clock.Advance(5s);
  rig.link.Tick(clock.Now());
  rig.owner.Drain();
  EXPECT_EQ(rig.owner.Count<link_event::ReportSilence>(), 1);
}

TEST(LinkWithSimulator, ConnectFailsAfterFourStatusRequestsOnTheInjectedClock) {
  FakeClock clock;
  SimulatorOptions options;
  options.silent = true;
  Rig rig(42608, options, clock.Function());
  std::size_t from = 0;
  for (int request = 1; request <= 4; ++request) {
    // Waiting for the request to arrive keeps the clock from running ahead of the link's sending.
    const auto z = rig.sim->WaitForPrefix("%Z,", kGenerous, from);
    ASSERT_TRUE(z) << "status request " << request;
    // The next search starts after this entry, or it would find the same request again.
    from = z->index + 1;
    // Only the time passed to Tick is ahead; the clock itself stays put, so the next advance still
    // makes five seconds in all.
    rig.link.Tick(clock.Now() + 4s);  // not yet
    clock.Advance(5s);
    rig.link.Tick(clock.Now());
  }
  ASSERT_TRUE(rig.owner.WaitFor<link_event::ConnectFailed>());
  // Twenty more seconds must bring neither a fifth request nor a second failure.
  for (int i = 0; i < 4; ++i) {
    clock.Advance(5s);
    rig.link.Tick(clock.Now());
  }
  ASSERT_TRUE(rig.link.WaitUntilSent(kGenerous));
  rig.owner.Drain();
  EXPECT_EQ(rig.owner.Count<link_event::ConnectFailed>(), 1);
  EXPECT_EQ(rig.CountPrefix("%Z,"), 4u);
  EXPECT_FALSE(rig.link.Bookkeeping().connectPending);
  EXPECT_EQ(rig.link.Bookkeeping().connectRetries, 4);
}

}  // namespace
}  // namespace km730s
