// Exact bytes of every command builder and of the sequences the editing
// operations send.
#include <gtest/gtest.h>

#include <string>

#include "ReplyText.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"
#include "link/Frame.h"

namespace km730s {
namespace {

// Calls the command builders with fixed arguments and compares the returned text with messages
// written out by hand. The sequence functions then run on a small two-channel model, and their
// lists are checked for content and order, often against the builders themselves, so a fault in a
// builder shows in the first group of tests. TwoChannelModel supplies the input and Outline
// shrinks a list to a short string. Nothing is sent.
const Ipv4 kLocal{192, 168, 1, 100};

using test::Band;

// Worked examples with their checksums: the whole message must match.
TEST(Commands, WorkedExamplesByteForByte) {
  // Channel, band and preset slot count from 0 in a band command and go out plus 1, so 0, 0 and 0
  // become 01, 01 and 1. The preset request takes numbers already counted from 1. The frequency
  // 1000 is split into two hex bytes, 03 and E8 (3 * 256 + 232).
  struct Case {
    std::string built, expected;
  } cases[] = {
      {BuildStatusRequest(kLocal, 39030), "%Z,01,192168001100,39030,9D10#"},
      {BuildBandCommand(1, 0, 0, Band(1000, 20, 15, 0), 0), "%E,01,01,01,01,03,E8,14,0F,0,1,335B#"},
      {BuildChannelGain(1, 0, 0, 0), "%D,01,01, 0, 0,5DD5#"},
      {BuildPresetRequest(1, 1, 1), "%Y,01,01,01,8418#"},
      {BuildReportSwitch(1, true), "%K,01,01,C660#"},
      {BuildReportSwitch(1, false), "%K,01,00,5661#"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Fields of the other cases; the frame around them must check out.
TEST(Commands, FieldsAndFrame) {
  // Band 10 and slot 10 go out in hex as 0A and A, a gain of 5 is padded with a space, and port 80
  // with zeros to 00080. An empty address also leaves out the port, name and model.
  struct Case {
    std::string built, body;
  } cases[] = {
      {BuildBandCommand(1, 1, 9, Band(20, 20, 15, 2), 9), "%E,01,02,01,0A,00,14,14,0F,2,A,"},
      {BuildBandCommand(1, 0, 2, Band(20000, 200, 30, 1), 4), "%E,01,01,01,03,4E,20,C8,1E,1,5,"},
      {BuildChannelGain(1, 1, 0xA, 30), "%D,01,02, A,1E,"},
      {BuildChannelGain(1, 0, 3, 5), "%D,01,01, 3, 5,"},
      {BuildFeedbackMode(1, 1, 1, 3), "%J,01,02,01,3,"},
      {BuildFeedbackMode(1, 0, 0, 1), "%J,01,01,00,1,"},
      {BuildPresetRequest(1, 2, 10), "%Y,01,02,0A,"},
      {BuildAddressChange(1, "192.168.001.100", 39030, "KM-RX01", "KM-730S"),
       "%L,01,192.168.001.100:39030,KM-RX01,KM-730S,"},
      {BuildAddressChange(1, "010.000.000.005", 80, "RX", ""), "%L,01,010.000.000.005:00080,RX,,"},
      {BuildAddressChange(1, "", 39030, "KM-RX01", "KM-730S"), "%L,01,"},
      {BuildDiscoveryRequest(kLocal, 39030), "%L,01,192168001100,39030,TK-5100,"},
      {BuildStatusRequest({127, 0, 0, 1}, 40001), "%Z,01,127000000001,40001,"},
  };
  for (const Case& c : cases) {
    // The last five characters are the checksum and the end mark. With a shorter text the unsigned
    // size() - 5 would wrap round, so the assertion ends the test first.
    ASSERT_GE(c.built.size(), 5u) << c.body;
    EXPECT_EQ(c.built.substr(0, c.built.size() - 5), c.body);
    EXPECT_TRUE(ValidateMessage(c.built).has_value()) << c.built;
  }
}

// Values a damaged file can leave in the model: each field carries the
// nearest value the receiver takes, never the low byte of a wild number.
TEST(Commands, OutOfRangeValuesCarryTheNearestValidOne) {
  const BandParams band = Band(1000, 20, 15, 0);
  // 0x32000000 has a low byte of 0 and would pass for slot 1 if cut to a byte. 2147483647 is the
  // largest int, so it must be limited before 1 is added. The upper limits appear as A (slot 10)
  // and 1E (gain 30).
  struct Case {
    std::string built, body;
  } cases[] = {
      {BuildBandCommand(1, 0, 0, band, 0x32000000), "%E,01,01,01,01,03,E8,14,0F,0,A,"},
      {BuildBandCommand(1, 0, 0, band, 2147483647), "%E,01,01,01,01,03,E8,14,0F,0,A,"},
      {BuildBandCommand(1, 0, 0, band, 15), "%E,01,01,01,01,03,E8,14,0F,0,A,"},
      {BuildBandCommand(1, 0, 0, band, -1), "%E,01,01,01,01,03,E8,14,0F,0,1,"},
      {BuildChannelGain(1, 0, 3, 45), "%D,01,01, 3,1E,"},
      {BuildChannelGain(1, 0, 3, -3), "%D,01,01, 3, 0,"},
      {BuildFeedbackMode(1, 0, 2, 1), "%J,01,01,01,1,"},
  };
  for (const Case& c : cases) {
    ASSERT_GE(c.built.size(), 5u) << c.body;
    EXPECT_EQ(c.built.substr(0, c.built.size() - 5), c.body);
  }
}

// Gives A and B different gains, echo values, feedback states and presets, so a command built from
// the wrong channel shows.
EqModel TwoChannelModel(int selection) {
  EqModel m;
  m.InitFactoryPresets();
  m.channelSelection = selection;
  m.link.deviceAddress = 1;
  m.link.gain = {12, 7};
  m.link.echoValue = {1, 2};
  m.link.feedback = {1, 0};
  m.Bank(0).currentPreset = 2;
  m.Bank(1).currentPreset = 5;
  for (int c = 0; c < kChannels; ++c) {
    for (int b = 0; b < kBands; ++b) m.Bank(c).liveBands[b] = Band(100 * (b + 1) + c, 10 + b, 15 + c, b % 3);
  }
  return m;
}

// Letter, channel field and pause of each command of a sequence.
std::string Outline(const CommandList& list) {
  // Relies on the fixed layout of the fields: character 1 is the letter and character 7 the last
  // digit of the second field. A band command for B that needs an acknowledgement and pauses 20
  // gives "E2!20 ".
  std::string s;
  for (const LinkCommand& c : list) {
    s += c.text.substr(1, 1);
    s += c.text.substr(7, 1);  // channel digit; for K the switch digit
    s += c.needsAck ? "!" : "";
    s += std::to_string(c.pauseAfter.count()) + " ";
  }
  return s;
}

TEST(Sequences, BandEditFollowsTheSelection) {
  EXPECT_EQ(Outline(BandEditSequence(TwoChannelModel(kSelectA), 3)), "E1!20 ");
  EXPECT_EQ(Outline(BandEditSequence(TwoChannelModel(kSelectB), 3)), "E2!20 ");
  EXPECT_EQ(Outline(BandEditSequence(TwoChannelModel(kSelectLinked), 3)), "E1!20 E2!20 ");
  const EqModel m = TwoChannelModel(kSelectB);
  EXPECT_EQ(BandEditSequence(m, 3)[0].text, BuildBandCommand(1, 1, 3, m.Bank(1).liveBands[3], 5));
}

TEST(Sequences, AllBandsInBandOrder) {
  const EqModel m = TwoChannelModel(kSelectLinked);
  const CommandList list = AllBandsSequence(m);
  ASSERT_EQ(list.size(), 20u);
  for (int b = 0; b < kBands; ++b) {
    for (int c = 0; c < kChannels; ++c) {
      // Position 2 * b + c makes A and B alternate within each band: band index 3 is at 6 for A
      // and 7 for B.
      EXPECT_EQ(list[2 * b + c].text, BuildBandCommand(1, c, b, m.Bank(c).liveBands[b], m.Bank(c).currentPreset));
    }
  }
  EXPECT_EQ(AllBandsSequence(TwoChannelModel(kSelectA)).size(), 10u);
}

TEST(Sequences, FeedbackGainAndViews) {
  EXPECT_EQ(FeedbackSequence(TwoChannelModel(kSelectLinked))[1].text, BuildFeedbackMode(1, 1, 0, 3));
  EXPECT_EQ(Outline(FeedbackSequence(TwoChannelModel(kSelectB))),
            "J2"
            "20 ");
  // The channel argument decides here, not the selection: A is selected, yet B's echo 2 and gain 7
  // go out.
  EXPECT_EQ(ChannelGainSequence(TwoChannelModel(kSelectA), 1)[0].text, BuildChannelGain(1, 1, 2, 7));
  // Views 1 and 2 both send channel A's feedback with the new selection.
  EXPECT_EQ(ViewFeedbackSequence(TwoChannelModel(kSelectB))[0].text, BuildFeedbackMode(1, 0, 1, 2));
}

TEST(Sequences, LinkingAndFileLoad) {
  const EqModel m = TwoChannelModel(kSelectLinked);
  std::string bands;
  for (int b = 0; b < kBands; ++b) bands += "E1!20 E2!20 ";
  EXPECT_EQ(Outline(LinkingSequence(m)),
            "K0"
            "20 " +
                bands +
                "J1"
                "20 J2"
                "20 D1"
                "20 D2"
                "20 K1"
                "0 ");
  // Both channels are sent although only A is selected, and no report switch surrounds them.
  EXPECT_EQ(Outline(FileLoadSequence(TwoChannelModel(kSelectA))), bands +
                                                                      "J1"
                                                                      "20 J2"
                                                                      "20 D1"
                                                                      "20 D2"
                                                                      "20 ");
  EXPECT_EQ(LinkingSequence(m).back().text, "%K,01,01,C660#");
  EXPECT_EQ(LinkingSequence(m).front().text, "%K,01,00,5661#");
}

}  // namespace
}  // namespace km730s
