// ExtractFrames, AddDevice and DeviceTable without a network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/DiscoveryFrames.h"
#include "link/Frame.h"

namespace km730s {
namespace {

// FinishMessage adds four checksum characters and the closing #, so a body of 43 characters
// becomes a frame of 49 with the leading %.
std::string Framed(std::string_view body) {
  std::string text = "%";
  text.append(body);
  FinishMessage(text);
  return text;
}

// The address inside the text differs from the sender addresses used below, which shows which of
// the two ends up in a row.
const std::string kReply = Framed("L,01,127.000.000.002:39030,KM-RX01,KM-730S,");
const std::string kOther = Framed("L,01,127.000.000.003:39031,STAGE-2,KM-730S,");

struct FedText {
  std::vector<std::string> frames;
  std::string accumulated;
  int count = 0;
};

// The same accumulated text is passed to each call, so the start of a frame left by one datagram
// can be completed by the next. Frames are copied into strings because the callback receives a
// view.
FedText Feed(const std::vector<std::string>& datagrams) {
  FedText run;
  for (const std::string& d : datagrams) {
    run.count += ExtractFrames(d, run.accumulated, "127.0.0.9",
                               [&](std::string_view frame, const std::string&) { run.frames.emplace_back(frame); });
  }
  return run;
}

TEST(ExtractFrames, FramesAcrossDatagrams) {
  struct Case {
    const char* what;
    std::vector<std::string> datagrams;
    std::vector<std::string> frames;
    std::string rest;
  };
  // Replaces the last checksum character with 0 and puts the # back, so length and marks are right
  // and the checksum alone is wrong.
  const std::string bad = kReply.substr(0, kReply.size() - 2) + "0#";
  // Each row holds the datagrams in order, the frames expected and the text left over. A new %
  // gives up an unfinished frame: 20 characters of kReply followed by kOther yield kOther alone.
  // "%L,1234#" has 8 characters, one too few for a frame. An unfinished "%L,01,12" is kept for the
  // next datagram, while "%L" is dropped.
  const std::vector<Case> cases = {
      {"whole", {kReply}, {kReply}, ""},
      {"split after 15", {kReply.substr(0, 15), kReply.substr(15)}, {kReply}, ""},
      {"split in three", {kReply.substr(0, 3), kReply.substr(3, 20), kReply.substr(23)}, {kReply}, ""},
      {"joined", {kReply + kOther}, {kReply, kOther}, ""},
      {"joined and split", {kReply + kOther.substr(0, 10), kOther.substr(10)}, {kReply, kOther}, ""},
      {"garbage and a # in front", {"x7#" + kReply}, {kReply}, ""},
      {"a cut frame followed by a whole one", {kReply.substr(0, 20) + kOther}, {kOther}, ""},
      {"bad checksum", {bad}, {}, ""},
      {"lower-case checksum", {kReply.substr(0, kReply.size() - 5) + "abcd#"}, {}, ""},
      {"shorter than 9", {"%L,1234#"}, {}, ""},
      {"unfinished is kept", {kReply + "%L,01,12"}, {kReply}, "%L,01,12"},
      {"two characters are not kept", {"%L"}, {}, ""},
      {"no marks kept whole", {"abc"}, {}, "abc"},
      {"trailing stray text", {kReply + "zz"}, {kReply}, "zz"},
  };
  for (const Case& c : cases) {
    const FedText run = Feed(c.datagrams);
    EXPECT_EQ(run.frames, c.frames) << c.what;
    // The returned count has to agree with the number of callbacks.
    EXPECT_EQ(run.count, static_cast<int>(c.frames.size())) << c.what;
    EXPECT_EQ(run.accumulated, c.rest) << c.what;
  }
}

TEST(ExtractFrames, AccumulatedTextIsCappedKeepingWhatFollowsTheLastPercent) {
  std::string accumulated;
  const std::string noise(kMaxAccumulatedText, 'n');
  // The noise fills the limit by itself and six more characters exceed it, so the text is cut down
  // to what starts at the last %. An empty callback is allowed.
  EXPECT_EQ(ExtractFrames(noise + "%L,01,", accumulated, "a", {}), 0);
  EXPECT_EQ(accumulated, "%L,01,");
  // With three times the limit and no new %, the size alone is checked, not which characters are
  // left.
  EXPECT_EQ(ExtractFrames(std::string(3 * kMaxAccumulatedText, 'q'), accumulated, "a", {}), 0);
  EXPECT_LE(accumulated.size(), kMaxAccumulatedText);
  // What survives still completes a frame.
  accumulated = kReply.substr(0, 15);
  // The text is set by hand to the first 15 characters of a frame, so the result does not depend
  // on what the flood above left behind.
  int seen = 0;
  EXPECT_EQ(ExtractFrames(kReply.substr(15), accumulated, "a", [&](std::string_view, const std::string&) { ++seen; }),
            1);
  EXPECT_EQ(seen, 1);
}

TEST(AddDevice, RowsUnderTheSenderAddressOnceEach) {
  DeviceTable table;
  const auto row = AddDevice(kReply, "127.0.5.5", table);
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (DeviceEntry{"127.0.5.5", "39030", "KM-730S", "KM-RX01"}));
  EXPECT_FALSE(AddDevice(kReply, "127.0.5.5", table));
  // Rows are unique by sender address: another port and name from the same address add nothing,
  // but the same frame from .6 gets a row.
  EXPECT_FALSE(AddDevice(kOther, "127.0.5.5", table));
  EXPECT_TRUE(AddDevice(kOther, "127.0.5.6", table));
  EXPECT_EQ(table.Count(), 2u);
}

TEST(AddDevice, ShortRepliesGiveEmptyNameAndModelOrNothing) {
  struct Case {
    std::string body;
    bool listed;
    std::string port;
  };
  // Inner text lengths: the checksum adds 4 to the body.
  const std::vector<Case> cases = {
      {"L,01,127.000.000.002:39030,KM-RX01,KM-730", true, "39030"},  // 41 + 4
      {"L,01,127.000.000.002:39030", true, "39030"},                 // 26 + 4 = 30
      {"L,01,127.000.000.002:3", false, ""},                         // 22 + 4 = 26
      {"L,01,127.000.000.002:39", true, "39"},                       // 23 + 4 = 27: port runs into the checksum
  };
  // The inner length decides. 26 gives no row and 27 does, so these two cases sit on either side
  // of the limit. At 27 and 30 name and model have to be empty, because they need at least 42. The
  // first case has 45 and is not held to that.
  for (const Case& c : cases) {
    DeviceTable table;
    const std::string frame = Framed(c.body);
    const auto inner = ValidateMessage(frame);
    ASSERT_TRUE(inner);
    const auto row = AddDevice(frame, "127.0.0.2", table);
    EXPECT_EQ(row.has_value(), c.listed) << c.body;
    if (!row) continue;
    // Compared as a prefix because a short port is filled up with checksum characters: after "39"
    // more text may follow.
    EXPECT_EQ(row->port.substr(0, c.port.size()), c.port) << c.body;
    if (inner->size() < 42) {
      EXPECT_EQ(row->name, "") << c.body;
      EXPECT_EQ(row->model, "") << c.body;
    }
  }
  DeviceTable table;
  // With X in place of the closing # this is no valid frame, so no row is made.
  EXPECT_FALSE(AddDevice(kReply.substr(0, kReply.size() - 1) + "X", "127.0.0.2", table));
}

TEST(DeviceTable, KeepsAtMost128Rows) {
  DeviceTable table;
  for (int i = 0; i < 200; ++i) {
    const bool added = AddDevice(kReply, "127.1.0." + std::to_string(i), table).has_value();
    // The reply is the same throughout and the sender differs, so the row limit is the sole reason
    // for a refusal: i = 127 gets in and i = 128 does not.
    EXPECT_EQ(added, i < 128) << i;
  }
  EXPECT_EQ(table.Count(), DeviceTable::kMaxDevices);
  // Late devices are turned away rather than pushing out earlier ones.
  EXPECT_EQ(table.Rows().back().address, "127.1.0.127");
}

}  // namespace
}  // namespace km730s
