// The simulator's replies read back at the positions the panel reads them.
#include <gtest/gtest.h>

#include <string>

#include "link/Commands.h"
#include "sim/Simulator.h"
#include "tests/sim/TestPeer.h"

namespace km730s {
namespace {

using testing::Framed;
using testing::Loopback;
using testing::TestPeer;
using namespace std::chrono_literals;

// Runs a Simulator inside the test process, sends it commands from a TestPeer on another loopback
// address, and checks the raw replies by character position. The panel's parsers are left out, so
// their substitutions cannot mask a wrong digit. Each test calls StartAt first with its own host
// number, then compares replies with fixed values or with the simulator's State().
constexpr uint16_t kPort = 39030;

// substr throws when pos lies beyond the text and stoi throws when no hex digit is found, so
// callers assert the length of the inner text first.
int Hex(const std::string& inner, std::size_t pos, std::size_t len) {
  return std::stoi(inner.substr(pos, len), nullptr, 16);
}

BandParams Block(const std::string& inner, std::size_t pos) {
  BandParams b;
  b.frequency = static_cast<int16_t>(Hex(inner, pos, 4));
  b.qStep = static_cast<int16_t>(Hex(inner, pos + 4, 2));
  b.gainStep = static_cast<int16_t>(Hex(inner, pos + 6, 2));
  b.filterType = static_cast<uint8_t>(Hex(inner, pos + 8, 2));
  return b;
}

// Compares just the four values a band block carries; other BandParams members are not part of the
// reply.
void ExpectSameValues(const BandParams& got, const BandParams& want) {
  EXPECT_EQ(got.frequency, want.frequency);
  EXPECT_EQ(got.qStep, want.qStep);
  EXPECT_EQ(got.gainStep, want.gainStep);
  EXPECT_EQ(got.filterType, want.filterType);
}

// A bad message is recorded as a failure and yields an empty text, which the callers' length
// assertions then stop on.
std::string InnerOf(const Datagram& d) {
  const auto inner = ValidateMessage(d.data);
  EXPECT_TRUE(inner.has_value()) << d.data;
  return inner.value_or("");
}

class SimReplies : public ::testing::Test {
 protected:
  void StartAt(uint8_t host) {
    SimulatorOptions o;
    o.address = "127.0.11." + std::to_string(host);
    o.port = kPort;
    sim_ = std::make_unique<Simulator>(o);
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    peer_ = std::make_unique<TestPeer>(Loopback(0, 11, static_cast<uint8_t>(host + 100)), kPort);
    ASSERT_TRUE(peer_->Ok());
  }
  Endpoint Sim() const { return sim_->CurrentEndpoint(); }

  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<TestPeer> peer_;
};

TEST_F(SimReplies, StatusReplyCarriesEveryFieldAtItsPosition) {
  StartAt(2);
  ASSERT_TRUE(sim_->Execute("gain A 12"));
  ASSERT_TRUE(sim_->Execute("gain B 30"));
  ASSERT_TRUE(sim_->Execute("fbk B on"));
  ASSERT_TRUE(sim_->Execute("preset A 4"));
  ASSERT_TRUE(sim_->Execute("preset B 10"));
  BandParams edited;
  edited.frequency = 20000;
  edited.qStep = 200;
  edited.gainStep = 30;
  edited.filterType = kHighShelf;
  // Channel, band and slot are zero-based here: this edits the tenth band of channel B and stores
  // it in preset 10, which "preset B 10" has just made current.
  peer_->Send(Sim(), BuildBandCommand(1, 1, 9, edited, 9));
  ASSERT_TRUE(peer_->Expect("%E"));
  // The selection 2 sent here is what position 310 must show in the reply.
  peer_->Send(Sim(), BuildFeedbackMode(1, 0, 0, 2));
  peer_->Send(Sim(), BuildStatusRequest(Loopback(0, 11, 102), kPort));
  const auto reply = peer_->Expect("%Z");
  ASSERT_TRUE(reply);
  const std::string inner = InnerOf(*reply);
  ASSERT_GE(inner.size(), 311u);
  const SimulatorState s = sim_->State();
  EXPECT_EQ(Hex(inner, 45, 1), s.echoValue[0]);
  EXPECT_EQ(Hex(inner, 46, 1), s.echoValue[1]);
  EXPECT_EQ(Hex(inner, 48, 2), 12);
  EXPECT_EQ(Hex(inner, 50, 2), 30);
  for (int b = 0; b < kBands; ++b) {
    ExpectSameValues(Block(inner, 56 + 10 * static_cast<std::size_t>(b)),
                     s.banks[0].liveBands[static_cast<std::size_t>(b)]);
    ExpectSameValues(Block(inner, 157 + 10 * static_cast<std::size_t>(b)),
                     s.banks[1].liveBands[static_cast<std::size_t>(b)]);
  }
  // Offset 90 is the tenth block, so the band command must have reached the live bands.
  ExpectSameValues(Block(inner, 157 + 90), edited);
  // Recalling preset 4 must have copied its stored bands into channel A's live bands.
  ExpectSameValues(s.banks[0].liveBands[3], s.banks[0].Preset(3, 3));
  EXPECT_EQ(Hex(inner, 304, 1), 0);
  EXPECT_EQ(Hex(inner, 305, 1), 1);
  EXPECT_EQ(Hex(inner, 307, 1), 4);
  // Preset 10 fits in one character because it is sent as the hex digit A.
  EXPECT_EQ(Hex(inner, 308, 1), 10);
  EXPECT_EQ(Hex(inner, 310, 1), 2);
}

TEST_F(SimReplies, PresetReplyNamesChannelAndPresetAndCarriesItsBands) {
  StartAt(3);
  const SimulatorState s = sim_->State();
  struct Case {
    int channel, preset;
  };
  for (const Case c : {Case{1, 1}, Case{1, 10}, Case{2, 4}, Case{2, 7}}) {
    peer_->Send(Sim(), BuildPresetRequest(1, c.channel, c.preset));
    const auto reply = peer_->Expect("%Y");
    ASSERT_TRUE(reply);
    const std::string inner = InnerOf(*reply);
    ASSERT_GE(inner.size(), 111u);
    EXPECT_EQ(Hex(inner, 5, 2), c.channel);
    EXPECT_EQ(Hex(inner, 8, 2), c.preset);
    // The request counts channels and presets from 1 while banks and slots count from 0, so
    // channel 2, preset 7 is compared with bank 1, slot 6.
    const PresetBank& bank = s.banks[static_cast<std::size_t>(c.channel - 1)];
    for (int b = 0; b < kBands; ++b) {
      ExpectSameValues(Block(inner, 11 + 10 * static_cast<std::size_t>(b)), bank.Preset(c.preset - 1, b));
    }
  }
  // Out of range requests get no reply; the next good one is answered first.
  peer_->Send(Sim(), BuildPresetRequest(1, 3, 1));
  peer_->Send(Sim(), BuildPresetRequest(1, 1, 11));
  peer_->Send(Sim(), BuildPresetRequest(1, 2, 2));
  // The bare "%" accepts any letter, so a reply to one of the bad requests would be caught here
  // instead of being skipped.
  const auto reply = peer_->Expect("%");
  ASSERT_TRUE(reply);
  const std::string inner = InnerOf(*reply);
  EXPECT_EQ(inner.substr(5, 5), "02,02");
}

TEST_F(SimReplies, BandCommandIsStoredAndAcknowledged) {
  StartAt(4);
  const SimulatorState before = sim_->State();
  BandParams band;
  band.frequency = 1000;
  band.qStep = 20;
  band.gainStep = 15;
  band.filterType = kLowShelf;
  peer_->Send(Sim(), BuildBandCommand(1, 0, 2, band, 5));
  const auto ack = peer_->Expect("%");
  ASSERT_TRUE(ack);
  ASSERT_GE(ack->data.size(), 6u);
  EXPECT_EQ(ack->data[1], 'E');
  EXPECT_TRUE(ValidateMessage(ack->data));
  const SimulatorState s = sim_->State();
  ExpectSameValues(s.banks[0].liveBands[2], band);
  // The command writes the live band and slot 5 together, but must not make that slot the current
  // preset.
  ExpectSameValues(s.banks[0].Preset(5, 2), band);
  EXPECT_EQ(s.banks[1], before.banks[1]);
  EXPECT_EQ(s.banks[0].currentPreset, before.banks[0].currentPreset);
  // A band outside 1..10 is neither stored nor acknowledged.
  std::string bad = BuildBandCommand(1, 0, 2, band, 5);
  bad.replace(12, 2, "0B");
  // Drops the "%" and the last five characters, the old checksum and end mark, and frames the text
  // again. The checksum then matches, leaving band number 11 as the reason for refusal.
  bad = Framed(bad.substr(1, bad.size() - 6));
  peer_->Send(Sim(), bad);
  // This request acts as a probe: an acknowledgement of the bad command would arrive before the
  // preset reply and show 'E' instead of 'Y'.
  peer_->Send(Sim(), BuildPresetRequest(1, 1, 1));
  const auto next = peer_->Expect("%");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->data[1], 'Y');
}

TEST_F(SimReplies, LevelReportsAndStateNoticeFields) {
  StartAt(5);
  ASSERT_TRUE(sim_->Execute("level A 255"));
  ASSERT_TRUE(sim_->Execute("level B 9"));
  // Both levels are set before reports are switched on, so the first report already has to carry
  // FF and 09.
  peer_->Send(Sim(), BuildReportSwitch(1, true));
  for (int i = 0; i < 3; ++i) {
    const auto report = peer_->Expect("%K");
    ASSERT_TRUE(report);
    const std::string inner = InnerOf(*report);
    ASSERT_GE(inner.size(), 9u);
    EXPECT_EQ(Hex(inner, 5, 2), 255);
    EXPECT_EQ(Hex(inner, 7, 2), 9);
  }
  struct Case {
    const char* action;
    std::size_t pos, len;
    int value;
  };
  // Feedback and presets use one digit per channel, gains two. The last row turns channel A's
  // feedback off again to show that the digit also returns to 0.
  for (const Case c : {Case{"fbk A on", 5, 1, 1}, Case{"fbk B on", 6, 1, 1}, Case{"preset A 10", 8, 1, 10},
                       Case{"preset B 3", 9, 1, 3}, Case{"gain A 12", 11, 2, 12}, Case{"gain B 30", 13, 2, 30},
                       Case{"fbk A off", 5, 1, 0}}) {
    ASSERT_TRUE(sim_->Execute(c.action)) << c.action;
    const auto notice = peer_->Expect("%N");
    ASSERT_TRUE(notice) << c.action;
    const std::string inner = InnerOf(*notice);
    ASSERT_GE(inner.size(), 15u);
    EXPECT_EQ(Hex(inner, c.pos, c.len), c.value) << c.action << " in " << inner;
  }
}

TEST_F(SimReplies, DiscoveryReplyFields) {
  StartAt(6);
  peer_->Send(Sim(), BuildDiscoveryRequest(Loopback(0, 11, 106), kPort));
  const auto reply = peer_->Expect("%L");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->from, Sim());
  const std::string inner = InnerOf(*reply);
  // 42 is the end of the model field, which starts at 35 and is 7 long. Octets are padded to three
  // digits and the port to five, which keeps the later fields at fixed positions.
  ASSERT_GE(inner.size(), 42u);
  EXPECT_EQ(inner.substr(5, 15), "127.000.011.006");
  EXPECT_EQ(inner.substr(20, 1), ":");
  EXPECT_EQ(inner.substr(21, 5), "39030");
  EXPECT_EQ(inner.substr(27, 7), "KM-RX01");
  EXPECT_EQ(inner.substr(35, 7), "KM-730S");
}

}  // namespace
}  // namespace km730s
