// The link log's decoded lines, one table row per message letter in each
// direction, and the log's ring and level filter.
#include <gtest/gtest.h>

#include <string>

#include "ReplyText.h"
#include "link/Commands.h"
#include "link/DatagramLog.h"
#include "link/DatagramText.h"
#include "link/Frame.h"
#include "sim/SimReplies.h"

namespace km730s {
namespace {

// Turns datagrams into log lines and checks the wording, then fills the log and checks which rows
// remain. Sent texts come mostly from the link's builders and received ones from the simulator's
// reply functions, so the decoder is tested against both ends of the protocol. ReceiverState
// supplies the values behind the status, notice and preset replies. The log tests pass events
// through MakeLogEntry first, because the log stores finished entries with the decoded line
// already in them.
constexpr auto kSent = DatagramDirection::kSent;
constexpr auto kReceived = DatagramDirection::kReceived;

using test::Band;

// The two channels differ in gain, feedback, echo and preset, so swapped columns show. Gain 12 is
// an attenuation and reads as -12 dB; preset indexes 0 and 4 read as slots 1 and 5.
SimulatorState ReceiverState() {
  SimulatorState s;
  s.endpoint = Endpoint{{127, 0, 0, 2}, 39030};
  s.gain = {0, 12};
  s.feedback = {0, 1};
  s.echoValue = {3, 4};
  s.banks[0].currentPreset = 0;
  s.banks[1].currentPreset = 4;
  s.channelSelection = kSelectLinked;
  const int frequencies[] = {50, 200, 500, 1000, 1500, 3000, 5000};
  for (int b = 0; b < kBands; ++b) {
    // The table has seven entries, so kEditableBands must not exceed seven; the bands after the
    // editable ones get 20000.
    const BandParams band = Band(b < kEditableBands ? frequencies[b] : 20000, 20, 15, 0);
    s.banks[1].Preset(2, b) = band;
    s.banks[0].liveBands[b] = s.banks[1].liveBands[b] = band;
  }
  return s;
}

TEST(DatagramText, EveryLetterInBothDirections) {
  const SimulatorState state = ReceiverState();
  // The second Band argument is Q in tenths and the third is the gain plus 15: (1200, 15, 19, 1)
  // reads as Q 1.5 and 19 - 15 = +4 dB, and (20000, 200, 3, 2) as Q 20.0 and 3 - 15 = -12 dB.
  struct Case {
    DatagramDirection direction;
    std::string text, line;
  } cases[] = {
      // What the link sends.
      {kSent, BuildStatusRequest({127, 0, 0, 1}, 39030), "status request, reply to 127.0.0.1:39030"},
      {kSent, BuildBandCommand(1, 0, 2, Band(1200, 15, 19, 1), 0), "band A 3: 1200 Hz, +4 dB, Q 1.5, LSHF, slot 1"},
      {kSent, BuildBandCommand(1, 1, 9, Band(20000, 200, 3, 2), 9),
       "band B 10: 20000 Hz, -12 dB, Q 20.0, HSHF, slot 10"},
      {kSent, BuildBandCommand(1, 0, 0, Band(1000, 20, 15, 0), 0), "band A 1: 1000 Hz, 0 dB, Q 2.0, PARA, slot 1"},
      {kSent, BuildChannelGain(1, 1, 0xA, 30), "gain B: -30 dB, echo 10"},
      {kSent, BuildChannelGain(1, 0, 3, 0), "gain A: 0 dB, echo 3"},
      {kSent, BuildFeedbackMode(1, 1, 1, 3), "FBK B on, channels A/B linked"},
      {kSent, BuildFeedbackMode(1, 0, 0, 1), "FBK A off, channels A"},
      {kSent, BuildReportSwitch(1, true), "level reports on"},
      {kSent, BuildReportSwitch(1, false), "level reports off"},
      {kSent, BuildAddressChange(1, "192.168.001.100", 39030, "KM-RX01", "KM-730S"),
       "address change to 192.168.1.100:39030, name \"KM-RX01\", model \"KM-730S\""},
      {kSent, BuildAddressChange(1, "", 39030, "", ""), "address change without an address"},
      {kSent, BuildDiscoveryRequest({127, 0, 0, 1}, 39030), "discovery request, reply to 127.0.0.1:39030"},
      {kSent, BuildPresetRequest(1, 2, 10), "preset request B slot 10"},
      // What the receiver sends.
      {kReceived, sim::StatusReply(state),
       "status: slots 1 / 5, gains 0 dB / -12 dB, FBK off / on, channels A/B linked"},
      {kReceived, sim::PresetReply(state, 1, 2), "preset B slot 3: 50, 200, 500, 1000, 1500, 3000, 5000 Hz"},
      {kReceived, sim::LevelReport(200, 35), "levels 200 / 35"},
      {kReceived, sim::StateNotice(state), "front panel: slots 1 / 5, gains 0 dB / -12 dB, FBK off / on"},
      {kReceived, sim::BandAck(0, 2), "band A 3 acknowledged"},
      {kReceived, sim::AddressReply(state.endpoint, "KM-RX01", "KM-730S"),
       "receiver 127.0.0.2:39030, name \"KM-RX01\", model \"KM-730S\""},
  };
  // The direction has to go in with the text, since one letter can mean two things: K is the
  // report switch when sent and a pair of levels when received.
  for (const Case& c : cases) EXPECT_EQ(DescribeDatagram(c.direction, c.text), c.line) << c.text;
}

TEST(DatagramText, WhatDoesNotCheckOutSaysWhy) {
  std::string badCrc = BuildReportSwitch(1, true);
  // Position size() - 2 is the last checksum digit, just before the end mark. Swapping between 0
  // and 1 makes sure that it changes.
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  std::string shortStatus = "%Z,01,";
  // With a proper ending the text passes the checksum test, so the complaint must come from its
  // missing fields.
  FinishMessage(shortStatus);
  std::string unknown = "%Q,01,";
  FinishMessage(unknown);
  // The last case gives its length, 14 message characters + 1 zero + 4 of junk = 19, because a
  // plain literal would stop at the zero. What follows the end mark is ignored.
  const struct {
    DatagramDirection direction;
    std::string text, line;
  } cases[] = {
      {kSent, badCrc, "bad checksum or end mark"},
      {kReceived, "hello", "not a message"},
      {kReceived, "", "not a message"},
      {kReceived, shortStatus, "unreadable Z message"},
      {kSent, shortStatus, "unreadable Z message"},
      {kReceived, unknown, "unknown message Q"},
      // A reply letter that only the receiver sends, seen going out.
      {kSent, sim::LevelReport(1, 2), "unreadable K message"},
      {kSent, std::string("%K,01,01,C660#\0junk", 19), "level reports on"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeDatagram(c.direction, c.text), c.line) << c.text;
}

TEST(DatagramText, OnlyReceivedReportsAreLevels) {
  EXPECT_TRUE(IsLevelReport(kReceived, sim::LevelReport(1, 2)));
  EXPECT_FALSE(IsLevelReport(kSent, BuildReportSwitch(1, true)));
  EXPECT_FALSE(IsLevelReport(kReceived, sim::BandAck(0, 0)));
}

// The remainders keep n within a level byte and the ten bands, so entry 103 as an acknowledgement
// names band 4.
LogEntry Entry(int n, bool level) {
  DatagramEvent event;
  event.direction = kReceived;
  const std::string text = level ? sim::LevelReport(n % 256, 0) : sim::BandAck(0, n % 10);
  event.text = text;
  return MakeLogEntry(event);
}

// The ring keeps the newest entries; the shown rows follow it with and
// without the level filter, and a view is told beforehand which rows go and
// come.
TEST(DatagramLog, RingDropsOldestAndFilterFollows) {
  DatagramLog log(5);
  // Multiples of 3 become acknowledgements, the rest level reports. Of entries 0 to 11 the ring
  // keeps 7 to 11, and row 0 is the oldest.
  for (int n = 0; n < 12; ++n) log.Append(Entry(n, n % 3 != 0));
  EXPECT_EQ(log.Count(), 5u);
  EXPECT_EQ(log.Shown(0).decoded, "levels 7 / 0");
  EXPECT_EQ(log.Shown(4).decoded, "levels 11 / 0");

  log.SetHideLevels(true);  // entries 7..11: only 9 is not a level report
  ASSERT_EQ(log.ShownCount(), 1u);
  EXPECT_EQ(log.Shown(0).decoded, "band A 10 acknowledged");
  // Two level reports push 7 and 8 out, a third one 9, a fourth 10.
  const std::vector<LogEntry> levels = {Entry(12, true), Entry(13, true)};
  DatagramLog::Plan plan = log.PlanBatch(levels);
  EXPECT_EQ(plan.dropped, 2u);
  EXPECT_EQ(plan.droppedShown, 0u);
  EXPECT_EQ(plan.addedShown, 0u);
  log.DropOldest(plan.dropped);
  log.AppendAll(levels, plan.skipped);
  // The ring now holds 9 to 13. Two more entries would push out 9 and 10, of which only 9 is
  // shown. Planning changes nothing; the two Append calls below do the work.
  plan = log.PlanBatch({Entry(14, true), Entry(15, true)});
  EXPECT_EQ(plan.droppedShown, 1u);
  log.Append(Entry(14, true));
  log.Append(Entry(15, true));
  EXPECT_EQ(log.ShownCount(), 0u);
  log.SetHideLevels(false);
  EXPECT_EQ(log.ShownCount(), 5u);

  // A batch larger than the ring keeps only its newest entries.
  std::vector<LogEntry> many;
  for (int n = 0; n < 8; ++n) many.push_back(Entry(100 + n, false));
  plan = log.PlanBatch(many);
  // Eight entries for five places: 100 to 102 are skipped and 103 to 107 replace the whole ring.
  // With the filter off, all five dropped and added rows count as shown.
  EXPECT_EQ(plan.skipped, 3u);
  EXPECT_EQ(plan.dropped, 5u);
  EXPECT_EQ(plan.droppedShown, 5u);
  EXPECT_EQ(plan.addedShown, 5u);
  log.DropOldest(plan.dropped);
  log.AppendAll(many, plan.skipped);
  EXPECT_EQ(log.Count(), 5u);
  EXPECT_EQ(log.Shown(0).decoded, "band A 4 acknowledged");  // entry 103
}

// A receiver's name with control characters is escaped in both columns.
TEST(DatagramLog, ControlCharactersAreEscaped) {
  const std::string reply = sim::AddressReply(Endpoint{{127, 0, 0, 2}, 39030}, "\x1b[2J", "KM-730S");
  DatagramEvent event;
  event.direction = kReceived;
  event.text = reply;
  const LogEntry entry = MakeLogEntry(event);
  EXPECT_EQ(entry.text.find('\x1b'), std::string::npos);
  EXPECT_NE(entry.text.find("\\x1b[2J"), std::string::npos) << entry.text;
  // The name is padded to seven characters before escaping, so its four characters are followed by
  // three spaces.
  EXPECT_EQ(entry.decoded, "receiver 127.0.0.2:39030, name \"\\x1b[2J   \", model \"KM-730S\"");
}

TEST(DatagramLog, TextHasTimeDirectionPeerDatagramAndLine) {
  DatagramLog log;
  DatagramEvent event;
  event.time = std::chrono::system_clock::now();
  event.direction = kSent;
  event.peer = Endpoint{{127, 0, 0, 2}, 39030};
  const std::string report = BuildReportSwitch(1, true);
  event.text = report;
  log.Append(MakeLogEntry(event));
  const std::string text = log.ShownText();
  EXPECT_EQ(text.substr(0, 12), FormatLogTime(event.time));
  // The columns are padded: "sent" to the width of "received" and the peer to 21 characters, the
  // longest address with port, each followed by two spaces.
  EXPECT_NE(text.find("  sent      127.0.0.2:39030        %K,01,01,C660#  level reports on\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace km730s
