// Parser positions and substitutions, the length and range rejections, and the
// model-side appliers.
#include <gtest/gtest.h>

#include "ReplyText.h"
#include "link/Replies.h"

namespace km730s {
namespace {

using test::Framed;
using test::ReplyBody;

// Feeds receiver messages to the parsers and checks the typed results, then passes such results to
// the appliers and checks what changes in an EqModel. Apart from the literal acknowledgement
// strings, messages are built with ReplyBody or Framed, which add a valid checksum, so a rejection
// points at the length, field or letter under test unless a case damages the frame on purpose.
// Numbers travel as hex digits, and channels and presets count from 1 on the wire but from 0 in
// the parsed structs.
TEST(BandBlock, Substitutions) {
  struct Case {
    const char* block;
    int frequency, qStep, gainStep, type;
  } cases[] = {
      {"0000000000", 20, 20, 0, 0},    {"03E8140F02", 1000, 20, 15, 2}, {"4E20C81E01", 20000, 200, 30, 1},
      {"0014010000", 20, 1, 0, 0},     {"0015000000", 21, 20, 0, 0},    {"FFFF0A0000", 20, 10, 0, 0},
      {"03e8140f02", 1000, 20, 15, 2},
  };
  // An unusable frequency or Q is replaced, not clamped to the nearest limit: 0000 and FFFF both
  // give 20 Hz, and a Q of 00 gives 20. The neighbours 0015 (21 Hz) and 01 (Q step 1) pass
  // unchanged, and lower-case hex reads like upper case.
  for (const Case& c : cases) {
    const BandParams b = ParseBandBlock(c.block);
    EXPECT_EQ(b.frequency, c.frequency) << c.block;
    EXPECT_EQ(b.qStep, c.qStep) << c.block;
    EXPECT_EQ(b.gainStep, c.gainStep) << c.block;
    EXPECT_EQ(b.filterType, c.type) << c.block;
  }
}

// A status reply with distinct values in every field the panel reads.
ReplyBody StatusBody() {
  ReplyBody body('Z', 312);
  body.Put(2, "01").Put(45, "3").Put(46, "C").Put(48, "05").Put(50, "1E");
  for (int b = 0; b < kBands; ++b) {
    // A band takes ten characters. For b = 4, channel A's block at 96 is 03E80E0F00 (1000 Hz, Q
    // step 14) and channel B's at 197 is 07D0221001 (2000 Hz, Q step 34). The Q that moves with b
    // exposes a wrong stride, the differing frequencies exchanged channels.
    body.Put(56 + 10 * b, "03E8" + Hex02(10 + b) + "0F00");
    body.Put(157 + 10 * b, "07D0" + Hex02(30 + b) + "1001");
  }
  body.Put(304, "1").Put(305, "0").Put(307, "A").Put(308, "3");
  return body;
}

TEST(StatusReply, ReadsEveryPosition) {
  const auto r = ParseStatusReply(StatusBody().Message());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->echoValue, (std::array<int, 2>{3, 12}));
  EXPECT_EQ(r->gain, (std::array<int, 2>{5, 30}));
  EXPECT_EQ(r->feedback, (std::array<uint8_t, 2>{1, 0}));
  // The single digits A and 3 name presets 10 and 3, hence slots 9 and 2.
  EXPECT_EQ(r->preset, (std::array<int, 2>{9, 2}));
  for (int b = 0; b < kBands; ++b) {
    EXPECT_EQ(r->liveBands[0][b].frequency, 1000);
    EXPECT_EQ(r->liveBands[0][b].qStep, 10 + b);
    EXPECT_EQ(r->liveBands[1][b].frequency, 2000);
    EXPECT_EQ(r->liveBands[1][b].qStep, 30 + b);
    EXPECT_EQ(r->liveBands[1][b].gainStep, 16);
    EXPECT_EQ(r->liveBands[1][b].filterType, 1);
  }
}

TEST(StatusReply, SelectionAndPresetSubstitutions) {
  struct Case {
    const char* selection;
    int expected;
  } cases[] = {{"0", 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 3}, {"F", 3}};
  for (const Case& c : cases) {
    ReplyBody body('Z', 312);
    // Digit 0 would give slot -1 and F slot 14, so these two probe both ends of the slot range.
    body.Put(307, "0").Put(308, "F").Put(310, c.selection);
    const auto r = ParseStatusReply(body.Message());
    ASSERT_TRUE(r) << c.selection;
    EXPECT_EQ(r->channelSelection, c.expected) << c.selection;
    // Preset numbers outside 1..10 are kept inside the slot table.
    EXPECT_EQ(r->preset[0], 0);
    EXPECT_EQ(r->preset[1], 9);
  }
}

TEST(Parsers, RejectShortBadFrameAndWrongLetter) {
  // One character short of each parser's positions (inner = body + 5).
  EXPECT_FALSE(ParseStatusReply(ReplyBody('Z', 305).Message()));
  // The frame's tail counts towards the length: a 306-character body gives an inner text of 311,
  // just enough to reach the channel selection at 310.
  EXPECT_TRUE(ParseStatusReply(ReplyBody('Z', 306).Message()));
  // Channel and preset are set to valid numbers because the '0' filler would be refused as channel
  // 0, which would hide the length check.
  EXPECT_FALSE(ParsePresetReply(ReplyBody('Y', 105).Put(5, "01").Put(8, "01").Message()));
  EXPECT_FALSE(ParseLevelReport(ReplyBody('K', 3).Message()));
  EXPECT_FALSE(ParseStateNotice(ReplyBody('N', 9).Message()));
  EXPECT_FALSE(ParseAddressReply(ReplyBody('L', 36).Message()));
  // Exactly long enough.
  EXPECT_TRUE(ParsePresetReply(ReplyBody('Y', 106).Put(5, "01").Put(8, "01").Message()));
  EXPECT_TRUE(ParseLevelReport(ReplyBody('K', 4).Message()));
  EXPECT_TRUE(ParseStateNotice(ReplyBody('N', 10).Message()));
  EXPECT_TRUE(ParseAddressReply(ReplyBody('L', 37).Put(5, "127.000.000.001:39030").Message()));
  // A broken checksum, a missing end mark, another letter.
  std::string bad = StatusBody().Message();
  // Writing '1' over a '0' and '0' over anything else guarantees that the last checksum digit
  // changes.
  bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
  EXPECT_FALSE(ParseStatusReply(bad));
  const std::string good = StatusBody().Message();
  EXPECT_FALSE(ParseStatusReply(good.substr(0, good.size() - 1)));
  // This message is well framed and long enough for a level report, so its letter alone causes the
  // rejection.
  EXPECT_FALSE(ParseLevelReport(Framed("Z,01,FF00,")));
}

TEST(PresetReply, ChannelAndPresetRange) {
  struct Case {
    const char* channel;
    const char* preset;
    bool accepted;
    int channelIndex, slot;
  } cases[] = {
      {"01", "01", true, 0, 0},  {"02", "0A", true, 1, 9},  {"00", "01", false, 0, 0}, {"03", "01", false, 0, 0},
      {"FF", "01", false, 0, 0}, {"01", "00", false, 0, 0}, {"01", "0B", false, 0, 0},
  };
  for (const Case& c : cases) {
    ReplyBody body('Y', 106);
    body.Put(5, c.channel).Put(8, c.preset);
    // The tenth block starts at 101 and overruns the 106-character body. Put then lengthens the
    // text to 111 instead of cutting the block, so ten whole bands are sent.
    for (int b = 0; b < kBands; ++b) body.Put(11 + 10 * b, "0064" + Hex02(b + 1) + "1202");
    const auto r = ParsePresetReply(body.Message());
    ASSERT_EQ(r.has_value(), c.accepted) << c.channel << " " << c.preset;
    if (!r) continue;
    EXPECT_EQ(r->channel, c.channelIndex);
    EXPECT_EQ(r->slot, c.slot);
    EXPECT_EQ(r->bands[9].frequency, 100);
    EXPECT_EQ(r->bands[9].qStep, 10);
    EXPECT_EQ(r->bands[9].gainStep, 18);
    EXPECT_EQ(r->bands[9].filterType, 2);
  }
}

TEST(LevelReport, LevelsAndSegments) {
  const auto r = ParseLevelReport(Framed("K,01,FF00,"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->level, (std::array<int, 2>{255, 0}));
  struct Case {
    int level, segments;
  } cases[] = {{0, 0}, {8, 0}, {9, 1}, {17, 2}, {128, 15}, {254, 29}, {255, 30}};
  // The expected values follow level * 30 / 255 rounded down: 8 gives 0.94 and lights nothing, 9
  // gives 1.06 and lights one, and only 255 reaches 30.
  for (const Case& c : cases) EXPECT_EQ(LevelToSegments(c.level), c.segments) << c.level;
}

TEST(StateNotice, Positions) {
  // Feedback digits sit at 5 and 6, preset digits at 8 and 9, gain pairs at 11 and 13. Thus 4A
  // becomes slots 3 and 9, and 0C1E becomes gains 12 and 30.
  const auto r = ParseStateNotice(Framed("N,01,10,4A,0C1E,"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->feedback, (std::array<uint8_t, 2>{1, 0}));
  EXPECT_EQ(r->preset, (std::array<int, 2>{3, 9}));
  EXPECT_EQ(r->gain, (std::array<int, 2>{12, 30}));
}

TEST(AddressReply, Fields) {
  const auto r = ParseAddressReply(Framed("L,01,192.168.001.100:40000,KM-RX01,KM-730S,"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address, "192.168.1.100");
  EXPECT_EQ(r->port, 40000);
  EXPECT_EQ(r->name, "KM-RX01");
  EXPECT_EQ(r->model, "KM-730S");
}

TEST(AddressReply, IsTakenWholeOrNotAtAll) {
  struct Case {
    const char* addressAndPort;
    bool taken;
  } cases[] = {
      {"010.000.000.005:39030", true},  {"127.000.000.002:00001", true},  {"192.168.001.255:65535", true},
      {"192.168.0x1.100:40000", false}, {"abc.def.ghi.jkl:40000", false}, {"192.168.001.256:40000", false},
      {"192.168.001:100:40000", false}, {"               :40000", false}, {"010.000.000.005:abcde", false},
      {"010.000.000.005:00000", false}, {"010.000.000.005:99999", false}, {"010.000.000.005: 4000", false},
  };
  // Each string keeps the full 21 characters, so name and model stay in place and a refusal comes
  // from the address or port text. Octets stop at 255, ports run from 1 to 65535, and blanks do
  // not pass as digits.
  for (const Case& c : cases) {
    const auto r = ParseAddressReply(Framed(std::string("L,01,") + c.addressAndPort + ",NEWNAME,NEWMODL,"));
    EXPECT_EQ(r.has_value(), c.taken) << c.addressAndPort;
  }
}

TEST(Acknowledgement, LetterAndLengthOnly) {
  EXPECT_FALSE(IsAcknowledgement("%E#"));
  EXPECT_TRUE(IsAcknowledgement("%E,00#"));
  // Neither the end mark nor the checksum is needed here, unlike in the parsers.
  EXPECT_TRUE(IsAcknowledgement("%E,garbage"));
  EXPECT_FALSE(IsAcknowledgement("%Z,00#"));
}

TEST(Appliers, WriteTheModel) {
  EqModel m;
  m.InitFactoryPresets();
  m.Bank(1).liveBands[4].reserved2 = 7;
  const auto status = ParseStatusReply(StatusBody().Message());
  ASSERT_TRUE(status);
  ApplyStatusReply(m, *status);
  EXPECT_EQ(m.link.echoValue[1], 12);
  EXPECT_EQ(m.link.gain[1], 30);
  EXPECT_EQ(m.link.feedback[0], 1);
  EXPECT_EQ(m.link.reportedPreset[0], 9);
  EXPECT_EQ(m.Bank(0).currentPreset, 9);
  EXPECT_EQ(m.Bank(1).currentPreset, 2);
  EXPECT_EQ(m.Bank(1).liveBands[4].qStep, 34);
  EXPECT_EQ(m.Bank(1).liveBands[4].reserved2, 7);  // not carried on the wire

  // This copy is the reference for showing that a preset reply writes only the stored preset,
  // leaving channel B's live bands and all of channel A alone.
  const EqModel beforePreset = m;
  PresetReply preset;
  preset.channel = 1;
  preset.slot = 6;
  preset.bands.fill(ParseBandBlock("01F4140A01"));
  ApplyPresetReply(m, preset);
  EXPECT_EQ(m.Bank(1).Preset(6, 3).frequency, 500);
  EXPECT_EQ(m.Bank(1).liveBands, beforePreset.Bank(1).liveBands);
  EXPECT_EQ(m.Bank(0), beforePreset.Bank(0));

  // The notice already holds slots, so 4 and 5 are stored without subtracting 1.
  ApplyStateNotice(m, StateNotice{{0, 1}, {4, 5}, {20, 21}});
  EXPECT_EQ(m.link.feedback[1], 1);
  EXPECT_EQ(m.Bank(1).currentPreset, 5);
  EXPECT_EQ(m.link.reportedPreset[0], 4);
  EXPECT_EQ(m.link.gain[0], 20);

  ApplyLevelReport(m, LevelReport{{200, 3}});
  EXPECT_EQ(m.link.level[0], 200);
  ApplyAddressReply(m, AddressReply{"127.0.0.9", 39030, "NEWNAME", "KM-730S"});
  EXPECT_EQ(m.link.Name(), "NEWNAME");
  EXPECT_EQ(m.link.Model(), "KM-730S");
}

}  // namespace
}  // namespace km730s
