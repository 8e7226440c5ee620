// Many receivers in one process (km730s-sim --count N): their addresses and
// names, each a whole receiver, front-panel lines for one or all, one thread
// for all of them, and the program.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Commands.h"
#include "sim/SimReceiver.h"
#include "sim/SimulatorGroup.h"
#include "tests/sim/SimChild.h"
#include "tests/sim/TestPeer.h"

namespace km730s {
namespace {

using testing::Loopback;
using testing::SimChild;
using testing::TestPeer;
using namespace std::chrono_literals;

constexpr uint16_t kPort = 39030;

SimulatorOptions From(const std::string& address) {
  SimulatorOptions o;
  o.address = address;
  o.port = kPort;
  return o;
}

TEST(SimPlan, ConsecutiveAddressesAndNumberedNames) {
  std::string why;
  const auto plan = PlanReceivers(From("127.0.148.254"), 3, false, &why);
  ASSERT_TRUE(plan) << why;
  ASSERT_EQ(plan->size(), 3u);
  const char* addresses[] = {"127.0.148.254", "127.0.148.255", "127.0.149.0"};
  const char* names[] = {"RX0001", "RX0002", "RX0003"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*plan)[i].address, addresses[i]);
    EXPECT_EQ((*plan)[i].name, names[i]);
    EXPECT_EQ((*plan)[i].port, kPort);
  }
  EXPECT_NE((*plan)[0].seed, (*plan)[1].seed);  // each loses its own datagrams under --loss
  // One receiver keeps today's name; a given name is kept by all.
  EXPECT_EQ(PlanReceivers(From("127.0.0.2"), 1, false, &why)->front().name, "KM-RX01");
  SimulatorOptions named = From("127.0.0.2");
  named.name = "STAGE";
  const auto namedPlan = PlanReceivers(named, 4, true, &why);
  ASSERT_TRUE(namedPlan);
  for (const SimulatorOptions& o : *namedPlan) EXPECT_EQ(o.name, "STAGE");

  struct Bad {
    const char* address;
    int count;
  } bad[] = {{"127.0.0.2", 0},
             {"127.0.0.2", SimulatorGroup::kMaxCount + 1},
             {"127.255.255.255", 2},
             {"10.0.0.1", 1},
             {"127.0.0", 1}};
  for (const Bad& b : bad) {
    std::string reason;
    EXPECT_FALSE(PlanReceivers(From(b.address), b.count, false, &reason)) << b.address << " " << b.count;
    EXPECT_FALSE(reason.empty());
  }
}

std::size_t ThreadCount() {
  std::size_t n = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
    ::closedir(dir);
  }
  return n;
}

class SimGroup : public ::testing::Test {
 protected:
  static constexpr int kCount = 3;
  void SetUp() override {
    std::string why;
    auto plan = PlanReceivers(From("127.0.148.11"), kCount, false, &why);
    ASSERT_TRUE(plan) << why;
    group_ = std::make_unique<SimulatorGroup>(std::move(*plan));
    ASSERT_TRUE(group_->Start(&why)) << why;
  }
  SimulatorState State(std::size_t i) const { return group_->Receiver(i).State(); }
  Endpoint At(std::size_t i) const { return group_->Receiver(i).CurrentEndpoint(); }

  std::unique_ptr<SimulatorGroup> group_;
};

// Each answers from its own address as a whole receiver, all on one thread.
TEST_F(SimGroup, EachIsAReceiverOfItsOwnServedByOneThread) {
  // Counted after the first group has started, so that threads a runtime
  // starts with the first thread of the process (ThreadSanitizer's) are there.
  std::string why;
  auto plan = PlanReceivers(From("127.0.148.31"), 20, false, &why);
  ASSERT_TRUE(plan) << why;
  SimulatorGroup twenty(std::move(*plan));
  const std::size_t before = ThreadCount();
  ASSERT_TRUE(twenty.Start(&why)) << why;
  EXPECT_EQ(ThreadCount() - before, 1u);
  twenty.Stop();

  TestPeer peer(Loopback(0, 148, 1), kPort);
  ASSERT_TRUE(peer.Ok());
  for (std::size_t i = 0; i < kCount; ++i) {
    peer.Send(At(i), BuildDiscoveryRequest(Loopback(0, 148, 1), kPort));
    const auto reply = peer.Expect("%L");
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->from, At(i));
    EXPECT_NE(reply->data.find("RX000" + std::to_string(i + 1)), std::string::npos) << reply->data;
    peer.Send(At(i), BuildReportSwitch(1, true));
  }
  // Reports from every receiver.
  std::vector<bool> reported(kCount, false);
  for (int n = 0; n < 30 && std::count(reported.begin(), reported.end(), true) < kCount; ++n) {
    const auto report = peer.Expect("%K");
    ASSERT_TRUE(report);
    for (std::size_t i = 0; i < kCount; ++i) reported[i] = reported[i] || report->from == At(i);
  }
  EXPECT_EQ(reported, std::vector<bool>(kCount, true));
}

TEST_F(SimGroup, FrontPanelLinesForOneOrAll) {
  struct Step {
    const char* line;
    int gain[kCount];  // channel A of each afterwards
  } steps[] = {
      {"gain A 5", {5, 5, 5}},          {"2 gain A 9", {5, 9, 5}},
      {"RX0003 gain A 12", {5, 9, 12}}, {"127.0.148.11 gain A 1", {1, 9, 12}},
      {"all gain A 20", {20, 20, 20}},
  };
  for (const Step& s : steps) {
    std::string why;
    ASSERT_TRUE(group_->Execute(s.line, &why)) << s.line << ": " << why;
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(State(i).gain[0], s.gain[i]) << s.line << " receiver " << i;
  }
  for (const char* bad : {"4 gain A 1", "0 gain A 1", "RX0009 gain A 1", "2 gain A 31", "2 volume A 3"}) {
    std::string why;
    EXPECT_FALSE(group_->Execute(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(State(i).gain[0], 20);
  EXPECT_FALSE(group_->QuitRequested());
  EXPECT_TRUE(group_->Execute("quit"));
  EXPECT_TRUE(group_->QuitRequested());
}

// The program: a ready line per receiver, and a line for one receiver reaches
// its peer as that receiver's notice.
TEST(SimProgramCount, ServesEveryReceiverAndTakesLinesForOne) {
  int toChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  SimChild child({"--address", "127.0.148.21", "--port", "39030", "--count", "3"}, toChild[0], toChild[1]);
  ASSERT_GT(child.Pid(), 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(child.ReadLine(), "km730s-sim listening on 127.0.148." + std::to_string(20 + i) + ":39030 (RX000" +
                                    std::to_string(i) + ")\n");
  }
  TestPeer peer(Loopback(0, 148, 2), kPort);
  ASSERT_TRUE(peer.Ok());
  const Endpoint second{{127, 0, 148, 22}, kPort};
  peer.Send(second, BuildStatusRequest(Loopback(0, 148, 2), kPort));
  ASSERT_TRUE(peer.Expect("%Z"));
  const std::string line = "2 gain B 21\nquit\n";
  ASSERT_EQ(::write(toChild[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  const auto notice = peer.Expect("%N");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->from, second);
  EXPECT_EQ(notice->data.substr(14, 2), "15");
  int status = 0;
  ASSERT_TRUE(child.Exited(10s, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(toChild[1]);
}

}  // namespace
}  // namespace km730s
