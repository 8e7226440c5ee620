// Sweeps against real simulators on their own /24 of loopback per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "link/Discovery.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;

// A link port of this file's own, so no other run on the machine meets it.
constexpr uint16_t kPort = 43162;
// A row holds its port as text, so it is compared with text.
const std::string kPortText = std::to_string(kPort);

std::unique_ptr<Simulator> StartSim(const std::string& address, SimulatorOptions o = {}) {
  o.address = address;
  o.port = kPort;
  auto sim = std::make_unique<Simulator>(o);
  std::string error;
  EXPECT_TRUE(sim->Start(&error)) << error;
  return sim;
}

// Runs one sweep from 127.0.net.1 and returns the rows once the sweep and
// the expected rows are in.
DeviceTable Sweep(int net, std::size_t expectedRows, std::vector<DeviceEntry>* reported = nullptr) {
  // The override is not taken back here, so a test that needs a local address has to set its own.
  SetLocalAddressOverride(Ipv4{127, 0, static_cast<uint8_t>(net), 1});
  std::mutex m;
  SearchCallbacks callbacks;
  // The callback refers to locals of this function and of the caller, so Stop has to come before
  // the return. The lock covers calls from another thread.
  callbacks.onDevice = [&](const DeviceEntry& row) {
    std::lock_guard lock(m);
    if (reported) reported->push_back(row);
  };
  DeviceSearch search(callbacks);
  std::string error;
  EXPECT_TRUE(search.Start(kPort, &error)) << error;
  // The end of the sweep means that the requests are out. Replies can still be on their way, hence
  // the second wait, for the rows.
  EXPECT_TRUE(search.WaitForSweep(30s));
  EXPECT_TRUE(search.WaitForRows(expectedRows, 10s));
  search.Stop();
  EXPECT_EQ(search.RequestsSent(), 253);  // hosts 2..254: host 1 (the panel) is never among them
  return search.Table();
}

// A set hides order and duplicates, so the tests compare Count as well.
std::set<std::string> Addresses(const DeviceTable& table) {
  std::set<std::string> out;
  for (const DeviceEntry& row : table.Rows()) out.insert(row.address);
  return out;
}

TEST(DiscoverySweep, FindsEveryReceiverOnceEvenWhenOneAnswersTwice) {
  SimulatorOptions twice;
  twice.joinReplies = true;
  SimulatorOptions named;
  named.name = "STAGE-3";
  // Hosts 2 and 254 are the two ends of the range swept, so an off-by-one at either end loses a
  // receiver.
  auto a = StartSim("127.0.21.2");
  auto b = StartSim("127.0.21.77", twice);
  auto c = StartSim("127.0.21.254", named);
  std::vector<DeviceEntry> reported;
  const DeviceTable table = Sweep(21, 3, &reported);
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(Addresses(table), (std::set<std::string>{"127.0.21.2", "127.0.21.77", "127.0.21.254"}));
  // Counts the callbacks apart from the table: the joined second reply of .77 must not be reported
  // again.
  EXPECT_EQ(reported.size(), 3u);
  for (const DeviceEntry& row : table.Rows()) {
    EXPECT_EQ(row.port, kPortText);
    EXPECT_EQ(row.model, "KM-730S");
    EXPECT_EQ(row.name, row.address == "127.0.21.254" ? "STAGE-3" : "KM-RX01");
  }
  // Each simulator was asked exactly once.
  for (Simulator* sim : {a.get(), b.get(), c.get()}) {
    const auto requests = sim->Received();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const ReceivedMessage& m) {
                              return m.text.rfind("%L,01,127000021001," + kPortText + ",TK-5100,", 0) == 0;
                            }),
              1);
  }
}

TEST(DiscoverySweep, SplitJoinedAndGarbageRepliesGiveOneRowEach) {
  SimulatorOptions split, joined, garbage, all;
  split.splitReplies = true;
  joined.joinReplies = true;
  garbage.garbage = true;
  // All three faults at once, since a split reply with garbage and a second reply behind it is
  // harder to put together than each fault alone.
  all.splitReplies = all.joinReplies = all.garbage = true;
  auto s1 = StartSim("127.0.22.10", split);
  auto s2 = StartSim("127.0.22.11", joined);
  auto s3 = StartSim("127.0.22.12", garbage);
  auto s4 = StartSim("127.0.22.13", all);
  const DeviceTable table = Sweep(22, 4);
  EXPECT_EQ(Addresses(table), (std::set<std::string>{"127.0.22.10", "127.0.22.11", "127.0.22.12", "127.0.22.13"}));
  EXPECT_EQ(table.Count(), 4u);
  for (const DeviceEntry& row : table.Rows()) EXPECT_EQ(row.name, "KM-RX01") << row.address;
}

TEST(DiscoverySweep, APanelAtHostSevenAsksEveryOtherHostOnce) {
  std::vector<Endpoint> targets;
  std::vector<int> progress;
  const Ipv4 local{127, 0, 24, 7};
  // RunSweep gets its sending, stopping and progress as functions, so no socket is needed here,
  // and the pause of 0 ms keeps the test quick.
  const int sent = RunSweep(
      local, kPort,
      [&](const Endpoint& to, std::string_view message) {
        // 33 is the length of the expected text with a five-digit port: 6 + 12 + 1 + 5 + 9. A port
        // of another length needs another number.
        EXPECT_EQ(message.substr(0, 33), "%L,01,127000024007," + kPortText + ",TK-5100,");
        targets.push_back(to);
        return true;
      },
      0ms, [] { return false; }, [&](int host) { progress.push_back(host); });
  // Hosts 2 to 254 are 253, less the panel itself at 7.
  EXPECT_EQ(sent, 252);
  std::vector<Endpoint> expected;
  for (int host = 2; host <= 254; ++host) {
    if (host != 7) expected.push_back({{127, 0, 24, static_cast<uint8_t>(host)}, kPort});
  }
  // Compares the order too: hosts are asked in ascending order, with a gap at 7.
  EXPECT_EQ(targets, expected);
  EXPECT_EQ(progress.front(), 2);
  EXPECT_EQ(progress.back(), 254);
}

TEST(DiscoverySweep, StopEndsTheSweepEarly) {
  int calls = 0;
  // The comma counts the call and then returns true as success. The stop function has to be asked
  // between sends: once calls is 10, no eleventh request may go out.
  const int sent = RunSweep(
      {127, 0, 25, 1}, kPort, [&](const Endpoint&, std::string_view) { return ++calls, true; }, 0ms,
      [&] { return calls >= 10; });
  EXPECT_EQ(sent, 10);
}

TEST(DiscoverySweep, DoesNotRunWithoutALocalAddress) {
  DeviceSearch search;
  // A source that returns false stands for a machine without a usable address. Start then has to
  // fail before anything is sent, with a text for the user.
  search.SetLocalAddressSource([](Ipv4&) { return false; });
  std::string error;
  EXPECT_FALSE(search.Start(kPort, &error));
  EXPECT_EQ(error, kNoLocalAddressText);
  EXPECT_FALSE(search.Running());
  EXPECT_EQ(search.RequestsSent(), 0);
}

TEST(DiscoverySweep, QueryDeviceAsksOneReceiverAlone) {
  SimulatorOptions o;
  o.name = "SOLO-01";
  auto sim = StartSim("127.0.26.2", o);
  // A second receiver on the same net shows that a query is not a sweep: it must not receive a
  // single message.
  auto other = StartSim("127.0.26.3");
  SetLocalAddressOverride(Ipv4{127, 0, 26, 1});
  const auto row = QueryDevice({{127, 0, 26, 2}, kPort}, 5s);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "SOLO-01");
  EXPECT_EQ(other->ReceivedCount(), 0u);
}

}  // namespace
}  // namespace km730s
