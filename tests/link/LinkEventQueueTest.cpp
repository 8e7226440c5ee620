// The owner's queue of link events: bounded against a flood from the
// receiver's address, the newest level report winning, the link's own events kept.
#include <gtest/gtest.h>

#include <thread>

#include "link/LinkEventQueue.h"

namespace km730s {
namespace {

StatusReply Status(int tag) {
  StatusReply reply;
  reply.gain[0] = tag;
  return reply;
}

LevelReport Level(int a) {
  LevelReport report;
  report.level = {a, 0};
  return report;
}

std::vector<LinkEvent> TakeAll(LinkEventQueue& queue) { return queue.TakeUpTo(1'000'000); }

TEST(LinkEventQueue, AFloodIsBoundedAndTheNewestLevelWins) {
  LinkEventQueue queue(50);
  // The flood comes from the link's receive thread while the owner is busy.
  std::thread flood([&] {
    for (int i = 0; i < 100'000; ++i) {
      queue.OnStatusReply(Status(i), false);
      queue.OnLevelReport(Level(i % 256), true);
      queue.OnStateNotice(StateNotice{});
    }
    queue.OnLinkLost();
  });
  flood.join();
  EXPECT_EQ(queue.Size(), 50u + 1 + 1);  // the replies, one level, the link's own event
  EXPECT_EQ(queue.Dropped(), 200'000u - 50);

  const std::vector<LinkEvent> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 52u);
  // The first replies are kept in their order; the link's event comes after the level.
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(std::holds_alternative<link_event::Status>(events[2 * i]));
    EXPECT_EQ(std::get<link_event::Status>(events[2 * i]).reply.gain[0], i);
    EXPECT_TRUE(std::holds_alternative<link_event::Notice>(events[2 * i + 1]));
  }
  ASSERT_TRUE(std::holds_alternative<link_event::Level>(events[50]));
  EXPECT_EQ(std::get<link_event::Level>(events[50]).report.level[0], 99'999 % 256);
  EXPECT_TRUE(std::holds_alternative<link_event::LinkLost>(events[51]));

  // Taken, the queue has room again.
  queue.OnStatusReply(Status(7), true);
  EXPECT_EQ(queue.Size(), 1u);
}

TEST(LinkEventQueue, AWaitingLevelMovesBehindWhatCameBeforeTheNewOne) {
  LinkEventQueue queue;
  queue.OnLevelReport(Level(1), true);
  queue.OnStatusReply(Status(5), false);
  queue.OnLevelReport(Level(2), false);
  queue.OnReportSilence();
  const std::vector<LinkEvent> events = TakeAll(queue);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<link_event::Status>(events[0]));
  ASSERT_TRUE(std::holds_alternative<link_event::Level>(events[1]));
  EXPECT_EQ(std::get<link_event::Level>(events[1]).report.level[0], 2);
  EXPECT_FALSE(std::get<link_event::Level>(events[1]).connected);
  EXPECT_TRUE(std::holds_alternative<link_event::ReportSilence>(events[2]));
}

TEST(LinkEventQueue, WakesOnlyWhenAnEventArrivesAtAnEmptyQueue) {
  LinkEventQueue queue(2);
  int wakeUps = 0;
  queue.SetWakeUp([&] { ++wakeUps; });
  queue.OnLevelReport(Level(1), true);
  queue.OnLevelReport(Level(2), true);
  queue.OnPresetReply(PresetReply{});
  EXPECT_EQ(wakeUps, 1);
  EXPECT_EQ(queue.TakeUpTo(1).size(), 1u);
  queue.OnPresetReply(PresetReply{});
  EXPECT_EQ(wakeUps, 1);  // not empty: the owner is still taking
  EXPECT_EQ(TakeAll(queue).size(), 2u);
  queue.OnStatusReply(Status(1), true);
  EXPECT_EQ(wakeUps, 2);
  queue.OnStatusReply(Status(2), true);
  queue.OnStatusReply(Status(3), true);  // over the limit: dropped
  EXPECT_EQ(queue.Dropped(), 1u);
  EXPECT_EQ(wakeUps, 2);
}

}  // namespace
}  // namespace km730s
