// The simulator's faults, front panel, address change and start-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "eq/PresetFile.h"
#include "link/Commands.h"
#include "sim/Simulator.h"
#include "tests/sim/SimChild.h"
#include "tests/sim/TestPeer.h"

namespace km730s {
namespace {

using testing::Framed;
using testing::Loopback;
using testing::SimChild;
using testing::TestPeer;
using namespace std::chrono_literals;

// Simulators and peers in this process use the same port and are told apart by loopback address
// alone. Two that are open at the same time therefore need different addresses, and a new test
// should pick a pair no running one holds.
constexpr uint16_t kPort = 39030;

SimulatorOptions At(const std::string& address) {
  SimulatorOptions o;
  o.address = address;
  o.port = kPort;
  return o;
}

TEST(SimFaults, AckEveryAcknowledgesOnlyEveryNthCopy) {
  SimulatorOptions o = At("127.0.12.2");
  // With 3, copies of one command are counted and those whose count divides by 3 get a reply: 3 /
  // 3 and 6 / 3 leave no remainder, copies 1, 2, 4 and 5 do.
  o.ackEvery = 3;
  Simulator sim(o);
  ASSERT_TRUE(sim.Start());
  TestPeer peer(Loopback(0, 12, 1), kPort);
  BandParams band{1000, 15, 20, 0, 0, 0, 0};
  const std::string command = BuildBandCommand(1, 0, 0, band, 0);
  // Copies 1..6: only copies 3 and 6 are answered. Each copy is logged only
  // after the simulator has answered it, so the queue can be read at once.
  std::vector<bool> answered;
  for (int copy = 1; copy <= 6; ++copy) {
    // The log position is taken before the send, so the wait below can only be met by this copy.
    // Starting from 0 would match the first copy at once and look for the reply too early.
    const std::size_t from = sim.ReceivedCount();
    peer.Send(sim.CurrentEndpoint(), command);
    ASSERT_TRUE(sim.WaitForPrefix("%E", 5s, from));
    // Reading the reply here also takes it off the queue. Left there, the answer to copy 3 would
    // be counted as the answer to copy 4.
    answered.push_back(peer.Pending().has_value());
  }
  EXPECT_EQ(answered, (std::vector<bool>{false, false, true, false, false, true}));
  // A different command starts its own count.
  band.frequency = 2000;
  const std::size_t from = sim.ReceivedCount();
  peer.Send(sim.CurrentEndpoint(), BuildBandCommand(1, 0, 0, band, 0));
  ASSERT_TRUE(sim.WaitForPrefix("%E", 5s, from));
  EXPECT_FALSE(peer.Pending());
}

// Sends count status requests to a fresh simulator and returns one flag per logged datagram, in
// log order, true where it was dropped. Dropped datagrams are logged too, which is what makes the
// pattern visible. The checks are EXPECT because the fatal ASSERT forms need a function that
// returns void.
std::vector<bool> DropPattern(const std::string& address, uint8_t peerHost, uint32_t seed, int count) {
  SimulatorOptions o = At(address);
  o.lossProbability = 0.5;
  o.seed = seed;
  Simulator sim(o);
  EXPECT_TRUE(sim.Start());
  TestPeer peer(Loopback(0, 12, peerHost), kPort);
  for (int i = 0; i < count; ++i)
    peer.Send(sim.CurrentEndpoint(), BuildStatusRequest(Loopback(0, 12, peerHost), kPort));
  // The replies are counted without waiting, so every request must be through the simulator first.
  EXPECT_TRUE(sim.WaitForReceived(static_cast<std::size_t>(count), 5s));
  std::vector<bool> dropped;
  for (const ReceivedMessage& m : sim.Received()) dropped.push_back(m.dropped);
  // A lost request is never answered; a kept one always is.
  int replies = 0;
  while (peer.Pending()) ++replies;
  // The log and the socket must agree: if 28 of 60 entries are marked dropped, exactly 32 replies
  // are queued.
  EXPECT_EQ(replies, std::count(dropped.begin(), dropped.end(), false));
  return dropped;
}

TEST(SimFaults, LossWithASeedDropsTheSameDatagramsEveryRun) {
  // The two runs differ in simulator address and peer but share seed 7, so equal patterns show
  // that the seed decides the losses, not the endpoints.
  const auto first = DropPattern("127.0.12.3", 11, 7, 60);
  const auto second = DropPattern("127.0.12.4", 12, 7, 60);
  // Without the size check, two equally short logs would compare equal and pass.
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first, second);
  const long lost = std::count(first.begin(), first.end(), true);
  // Both bounds are needed: a simulator that dropped nothing, or everything, would also repeat
  // itself on every run.
  EXPECT_GT(lost, 0);
  EXPECT_LT(lost, 60);
  EXPECT_NE(DropPattern("127.0.12.5", 13, 8, 60), first);
}

TEST(SimFaults, SilentAnswersNothingButLogs) {
  SimulatorOptions o = At("127.0.12.6");
  o.silent = true;
  Simulator sim(o);
  ASSERT_TRUE(sim.Start());
  TestPeer peer(Loopback(0, 12, 14), kPort);
  peer.Send(sim.CurrentEndpoint(), BuildStatusRequest(Loopback(0, 12, 14), kPort));
  peer.Send(sim.CurrentEndpoint(), BuildDiscoveryRequest(Loopback(0, 12, 14), kPort));
  // The discovery request went out last, so once it is in the log the status request before it has
  // been handled as well, and an empty queue means neither was answered.
  ASSERT_TRUE(sim.WaitForPrefix("%L", 5s));
  EXPECT_FALSE(peer.Pending());
}

TEST(SimFrontPanel, ActionsChangeStateAndBadOnesAreRefused) {
  Simulator sim(At("127.0.12.7"));
  ASSERT_TRUE(sim.Start());
  ASSERT_TRUE(sim.Execute("preset B 7"));
  const SimulatorState s = sim.State();
  // The panel counts presets from 1 and the state from 0, so preset 7 is index 6. Channel B is
  // bank 1.
  EXPECT_EQ(s.banks[1].currentPreset, 6);
  // Choosing a preset must also copy its bands into the live ones, not just move the index.
  for (int b = 0; b < kBands; ++b)
    EXPECT_EQ(s.banks[1].liveBands[static_cast<std::size_t>(b)], s.banks[1].Preset(6, b));
  // Each refusal names what is wrong: the action before its channel.
  const struct {
    const char* line;
    const char* reason;
  } bad[] = {{"preset A 0", "1 to 10"},
             {"preset A 11", "1 to 10"},
             {"gain B 31", "0 to 30"},
             {"gain A -1", "0 to 30"},
             {"fbk A maybe", "on or off"},
             {"preset C 1", "channel is A or B"},
             {"volume A 3", "unknown action volume"},
             {"bogus action", "unknown action bogus"},
             {"gain A 1x", "0 to 30"}};
  for (const auto& c : bad) {
    // A new string for each line keeps the reason for one refusal from satisfying the check on the
    // next.
    std::string why;
    EXPECT_FALSE(sim.Execute(c.line, &why)) << c.line;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.line << ": " << why;
  }
  EXPECT_EQ(sim.State().banks[1].currentPreset, 6);
  EXPECT_FALSE(sim.QuitRequested());
  EXPECT_TRUE(sim.Execute("quit"));
  EXPECT_TRUE(sim.QuitRequested());
}

TEST(SimAddressChange, MovesToTheNewAddressAndPort) {
  Simulator sim(At("127.0.12.8"));
  ASSERT_TRUE(sim.Start());
  TestPeer peer(Loopback(0, 12, 15), kPort);
  const Endpoint old = sim.CurrentEndpoint();
  peer.Send(old, BuildAddressChange(1, "127.000.012.084", 39031, "STAGE-2", "KM-730S"));
  const auto reply = peer.Expect("%L");
  ASSERT_TRUE(reply);
  const auto inner = ValidateMessage(reply->data);
  ASSERT_TRUE(inner);
  // The address is written with three digits per part, so 12 becomes 012 and 84 becomes 084. That
  // gives 15 characters, plus a colon and five port digits: 21. The field ends at offset 26, where
  // one separator stands, and the name starts at 27.
  EXPECT_EQ(inner->substr(5, 21), "127.000.012.084:39031");
  EXPECT_EQ(inner->substr(27, 7), "STAGE-2");
  const Endpoint moved{{127, 0, 12, 84}, 39031};
  // Nothing waits here, so the endpoint and the name must already have changed by the time the
  // reply reaches the peer.
  EXPECT_EQ(sim.CurrentEndpoint(), moved);
  EXPECT_EQ(sim.State().name, "STAGE-2");
  peer.Send(moved, BuildStatusRequest(Loopback(0, 12, 15), kPort));
  const auto status = peer.Expect("%Z");
  ASSERT_TRUE(status);
  // The sender address shows that replies leave from the new endpoint, not only that requests
  // arrive there.
  EXPECT_EQ(status->from, moved);
  // The old address is free again.
  UdpSocket old_socket;
  EXPECT_TRUE(old_socket.Open(old.address, old.port));
}

TEST(SimAddressChange, RefusesAddressesOffLoopback) {
  Simulator sim(At("127.0.12.9"));
  ASSERT_TRUE(sim.Start());
  TestPeer peer(Loopback(0, 12, 16), kPort);
  peer.Send(sim.CurrentEndpoint(), BuildAddressChange(1, "010.000.000.005", kPort, "KM-RX01", "KM-730S"));
  peer.Send(sim.CurrentEndpoint(), BuildStatusRequest(Loopback(0, 12, 16), kPort));
  // The prefix is just "%" on purpose. Expect skips datagrams that do not match, so asking for
  // "%Z" would silently pass over a reply to the refused address change. This way such a reply
  // would come first and fail the check below.
  const auto next = peer.Expect("%");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->data[1], 'Z');
  EXPECT_EQ(sim.CurrentEndpoint().AddressText(), "127.0.12.9");
}

TEST(SimStart, StartsFromAStateFile) {
  EqModel model;
  model.InitFactoryPresets();
  // Presets, live bands and link values are each set separately, with different numbers for the
  // two channels, so a part that is not restored or a swap of A and B shows up. All indexes here
  // start at 0.
  model.Bank(0).currentPreset = 5;
  model.Bank(1).Preset(2, 4).frequency = 4321;
  model.Bank(1).liveBands[6].gainStep = 27;
  model.link.gain = {7, 19};
  model.link.echoValue = {3, 11};
  model.link.feedback = {1, 0};
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's file.
  const auto path =
      std::filesystem::temp_directory_path() / ("km730s-sim-state-" + std::to_string(::getpid()) + ".dat");
  ASSERT_TRUE(SaveFile(model, path.string()));
  SimulatorOptions o = At("127.0.12.10");
  o.stateFile = path.string();
  Simulator sim(o);
  ASSERT_TRUE(sim.Start());
  const SimulatorState s = sim.State();
  EXPECT_EQ(s.banks[0].currentPreset, 5);
  EXPECT_EQ(s.banks[1].Preset(2, 4).frequency, 4321);
  EXPECT_EQ(s.banks[1].liveBands[6].gainStep, 27);
  EXPECT_EQ(s.gain, (std::array<int, 2>{7, 19}));
  EXPECT_EQ(s.echoValue, (std::array<int, 2>{3, 11}));
  EXPECT_EQ(s.feedback, (std::array<int, 2>{1, 0}));
  std::filesystem::remove(path);

  SimulatorOptions missing = At("127.0.12.11");
  // The file was removed just above, so the same path now serves as one that does not exist. Start
  // must fail and give a reason, not fall back to default state.
  missing.stateFile = path.string();
  Simulator none(missing);
  std::string why;
  EXPECT_FALSE(none.Start(&why));
  EXPECT_FALSE(why.empty());
}

TEST(SimStart, RefusesNonLoopbackAndTakenAddresses) {
  std::string why;
  Simulator elsewhere(At("10.0.0.5"));
  EXPECT_FALSE(elsewhere.Start(&why));
  Simulator first(At("127.0.12.12"));
  ASSERT_TRUE(first.Start());
  // The first simulator is still in scope and holds the address and port, so this start has to
  // fail. Its message must name the address.
  Simulator second(At("127.0.12.12"));
  EXPECT_FALSE(second.Start(&why));
  EXPECT_NE(why.find("127.0.12.12"), std::string::npos);
}

// The program itself: the ready line, front-panel lines on standard input,
// and quit.
// The program's command line: --help and --version answer at once, a bad
// option or value ends with exit 2 and one line that names it.
TEST(SimProgram, CommandLineAnswersAndRefusesWithoutStarting) {
  struct Case {
    const char* args;
    int code;
    const char* says;
  } const cases[] = {
      {"--version", 0, "km730s-sim "},
      {"--help", 0, "--fail-block"},
      {"--port 0", 2, "--port: takes a whole number from 1 to 65535, not \"0\""},
      {"--port=70000", 2, "--port"},
      {"--loss 2", 2, "--loss: takes a probability from 0 to 1"},
      {"--ack-every x", 2, "--ack-every"},
      {"--bogus", 2, "--bogus"},
  };
  for (const Case& c : cases) {
    // Error output is merged into the pipe so that refusals can be read as well. Input comes from
    // /dev/null, so the program never waits on the terminal of the test run.
    const std::string command = std::string(KM730S_SIM_PATH) + " " + c.args + " 2>&1 </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code. A program ended by a signal becomes -1,
    // which matches no expected code.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code) << c.args;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.args << ": " << text;
    if (c.code == 2) {
      // The first newline must also be the last character, which makes the refusal a single
      // complete line.
      EXPECT_EQ(text.find('\n'), text.size() - 1) << c.args << ": " << text;
    }
  }
}

TEST(SimProgram, ReadsFrontPanelLinesFromStandardInput) {
  int toChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  // The child reads the first end of the pipe while the test writes to the second. The write end
  // stays open until the child has gone, so it leaves because of "quit" and not because its input
  // ended.
  SimChild child({"--address", "127.0.12.13", "--port", "39030"}, toChild[0], toChild[1]);
  ASSERT_GT(child.Pid(), 0);
  // Reading the ready line first matters: a datagram sent before the socket is open would be lost,
  // and nothing here sends it again.
  EXPECT_EQ(child.ReadLine(), "km730s-sim listening on 127.0.12.13:39030\n");

  TestPeer peer(Loopback(0, 12, 17), kPort);
  const Endpoint sim{{127, 0, 12, 13}, kPort};
  // This is the only datagram the peer sends, and it carries the peer's address and port. The
  // later %N notice arrives without a request of its own.
  peer.Send(sim, BuildStatusRequest(Loopback(0, 12, 17), kPort));
  ASSERT_TRUE(peer.Expect("%Z"));
  const std::string action = "gain B 21\n";
  ASSERT_EQ(::write(toChild[1], action.data(), action.size()), static_cast<ssize_t>(action.size()));
  const auto notice = peer.Expect("%N");
  ASSERT_TRUE(notice);
  // The gain is sent in hexadecimal: 21 is 1 * 16 + 5, so "15".
  EXPECT_EQ(notice->data.substr(14, 2), "15");
  const std::string quit = "quit\n";
  ASSERT_EQ(::write(toChild[1], quit.data(), quit.size()), static_cast<ssize_t>(quit.size()));
  int status = 0;
  ASSERT_TRUE(child.Exited(10s, &status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(toChild[1]);
}

// Reports on at 50 a second: the loop wakes for each report (and the odd
// datagram), not thousands of times polling towards the next one.
TEST(SimIdle, WakesOncePerReport) {
  SimulatorOptions o = At("127.0.147.2");
  o.reportIntervalMs = 20;
  Simulator sim(o);
  ASSERT_TRUE(sim.Start());
  TestPeer peer(Loopback(0, 147, 1), kPort);
  peer.Send(sim.CurrentEndpoint(), BuildReportSwitch(1, true));
  // The first report is taken before the baseline is read, so the wakeup for the switch command is
  // not counted.
  ASSERT_TRUE(peer.Expect("%K"));
  const std::size_t before = sim.LoopWakeups();
  constexpr int kReports = 25;
  for (int i = 0; i < kReports; ++i) ASSERT_TRUE(peer.Expect("%K")) << i;
  // The limit is 2 * 25 + 2 = 52 wakeups for 25 reports, which span about half a second at 20 ms
  // each. That leaves room for a stray wakeup but not for polling.
  EXPECT_LE(sim.LoopWakeups() - before, std::size_t{2 * kReports + 2});
}

// Sends `count` datagrams of `size` bytes in batches the socket buffer holds,
// each batch waited for, so none is lost on the way.
void Flood(Simulator& sim, TestPeer& peer, std::size_t count, std::size_t size, std::size_t batch) {
  const std::string junk(size, 'x');
  for (std::size_t sent = 0; sent < count;) {
    // ReceivedCount is the running total, not the size of the log, so base + n stays a valid
    // target after old entries have been discarded.
    const std::size_t base = sim.ReceivedCount();
    // The last batch may be shorter, so exactly count datagrams are sent.
    const std::size_t n = std::min(batch, count - sent);
    for (std::size_t i = 0; i < n; ++i) peer.Send(sim.CurrentEndpoint(), junk);
    sent += n;
    ASSERT_TRUE(sim.WaitForReceived(base + n, 10s)) << sent;
  }
}

TEST(SimLog, KeepsOnlyRecentDatagrams) {
  // The first case goes 1000 entries past the entry limit with little data. The second sends 300 *
  // 4000 = 1,200,000 bytes, with batches of 10 keeping at most 40,000 bytes in flight.
  struct Case {
    const char* address;
    uint8_t peerHost;
    std::size_t count, size, batch;
  } cases[] = {
      {"127.0.147.3", 103, kReceivedLogEntries + 1000, 8, 100},  // many small ones
      {"127.0.147.4", 104, 300, 4000, 10},                       // fewer, large ones
  };
  for (const Case& c : cases) {
    Simulator sim(At(c.address));
    ASSERT_TRUE(sim.Start());
    TestPeer peer(Loopback(0, 147, c.peerHost), kPort);
    ASSERT_TRUE(peer.Ok());
    Flood(sim, peer, c.count, c.size, c.batch);
    peer.Send(sim.CurrentEndpoint(), BuildStatusRequest(Loopback(0, 147, c.peerHost), kPort));
    ASSERT_TRUE(sim.WaitForReceived(c.count + 1, 10s));
    EXPECT_EQ(sim.ReceivedCount(), c.count + 1);
    const std::vector<ReceivedMessage> log = sim.Received();
    ASSERT_FALSE(log.empty());
    EXPECT_LE(log.size(), kReceivedLogEntries) << c.size;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
      bytes += log[i].text.size();
      // An index is the arrival number and survives trimming. With 301 received and, say, 100
      // kept, the entries run from 201 to 300 without a gap.
      EXPECT_EQ(log[i].index, c.count + 1 - log.size() + i);
    }
    EXPECT_LE(bytes, kReceivedLogBytes) << c.size;
    // Waits that start before the oldest kept entry still find the newest.
    const auto status = sim.WaitForPrefix("%Z,", 5s, 0);
    ASSERT_TRUE(status);
    // Indexes start at 0, so the flood takes 0 to count - 1 and the status request gets count.
    EXPECT_EQ(status->index, c.count);
  }
}

// The program ends promptly on SIGTERM and SIGINT, whether its input is an
// open pipe or a terminal that nobody types into.
TEST(SimProgram, EndsOnASignalWhateverItsInput) {
  struct Case {
    bool terminal;
    int signal;
    const char* address;
  } cases[] = {
      {false, SIGTERM, "127.0.147.5"},
      {false, SIGINT, "127.0.147.6"},
      {true, SIGTERM, "127.0.147.7"},
      {true, SIGINT, "127.0.147.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal " : "pipe ") + strsignal(c.signal));
    int input = -1, inputKeeper = -1;
    if (c.terminal) {
      // The test holds the master side of a pseudo-terminal and the child gets the other side as
      // input. O_NOCTTY keeps it from becoming the controlling terminal of the test, and the slave
      // can be opened only after grantpt and unlockpt.
      inputKeeper = ::posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(inputKeeper, 0);
      ASSERT_EQ(::grantpt(inputKeeper), 0);
      ASSERT_EQ(::unlockpt(inputKeeper), 0);
      input = ::open(::ptsname(inputKeeper), O_RDWR | O_NOCTTY);
    } else {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      input = fds[0];
      // The write end is kept open and unused. Closing it would give the child end of input, and
      // it could then stop for that reason and not because of the signal.
      inputKeeper = fds[1];
    }
    ASSERT_GE(input, 0);
    SimChild child({"--address", c.address, "--port", "39030"}, input, inputKeeper);
    ASSERT_GT(child.Pid(), 0);
    // Waiting for the first output line makes sure the program is up before the signal is sent.
    ASSERT_FALSE(child.ReadLine().empty());
    ASSERT_EQ(::kill(child.Pid(), c.signal), 0);
    int status = 0;
    // A non-fatal check lets the code below still run and close the descriptor.
    EXPECT_TRUE(child.Exited(10s, &status)) << "still running 10 s after the signal";
    // The signal's default action would end the process without a normal exit, so this requires
    // the program to catch it and return 0 itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(inputKeeper);
  }
}

}  // namespace
}  // namespace km730s
