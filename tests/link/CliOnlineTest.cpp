// The online commands of km730s-ctl against the simulator on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <signal.h>
#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"
#include "link/Commands.h"
#include "link/Replies.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using test::ChildProcess;

struct CtlRun {
  int code;
  std::string out;
};

// One km730s-ctl command against a simulator on 127.0.8.<port % 200 + 2>.
class CliRig {
 public:
  explicit CliRig(uint16_t port, SimulatorOptions options = {}) : port_(port) {
    options.address = Address();
    options.port = port;
    sim = std::make_unique<Simulator>(options);
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
  }
  std::string Address() const { return "127.0.8." + std::to_string(port_ % 200 + 2); }
  // The command with stderr joined to stdout, through a shell that execs it
  // (so the child's pid is km730s-ctl's own).
  std::unique_ptr<ChildProcess> StartJoined(const std::string& args) {
    const std::string command = std::string("exec ") + KM730S_CTL_PATH + " " + args + " --local 127.0.8.1 --receiver " +
                                Address() + " --port=" + std::to_string(port_) + " 2>&1";
    return std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", command});
  }
  CtlRun Joined(const std::string& args) {
    auto child = StartJoined(args);
    child->CloseInput();
    CtlRun r;
    r.out = child->ReadAll();
    r.code = child->Wait(std::chrono::seconds{60});
    return r;
  }
  CtlRun Ctl(std::vector<std::string> args, const char* timeout = "5") {
    std::vector<std::string> argv = {KM730S_CTL_PATH,       "--local",   "127.0.8.1", "--receiver", Address(), "--port",
                                     std::to_string(port_), "--timeout", timeout};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv);
    child.CloseInput();
    CtlRun r;
    r.out = child.ReadAll();
    r.code = child.Wait(std::chrono::seconds{60});
    return r;
  }
  std::unique_ptr<Simulator> sim;

 private:
  uint16_t port_;
};

std::string TempPath(const char* name) {
  char dir[] = "/tmp/km730s-cli-test-XXXXXX";
  return std::string(mkdtemp(dir)) + "/" + name;
}

TEST(CliOnline, StatusPrintsTheStateAndDisconnects) {
  CliRig rig(42801);
  ASSERT_TRUE(rig.sim->Execute("gain B 7"));
  const CtlRun text = rig.Ctl({"status"});
  EXPECT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("channel B: preset 1, gain -7 dB"), std::string::npos) << text.out;
  const CtlRun json = rig.Ctl({"status", "--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.out.rfind("{", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"channelSelection\":1"), std::string::npos);
  const auto log = rig.sim->Received();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().text, "%K,01,00,5661#");
  EXPECT_FALSE(rig.sim->State().reportsOn);
}

TEST(CliOnline, SetCommandsReachTheSimulator) {
  CliRig rig(42802);
  ASSERT_TRUE(rig.sim->Execute("preset A 5"));
  const BandParams before = rig.sim->State().banks[0].liveBands[2];
  EXPECT_EQ(rig.Ctl({"set-band", "AB", "3", "--freq", "1234", "--type", "HSHF"}).code, 0);
  EXPECT_EQ(rig.Ctl({"set-gain", "A", "12"}).code, 0);
  EXPECT_EQ(rig.Ctl({"set-fbk", "B", "on"}).code, 0);
  const SimulatorState s = rig.sim->State();
  for (int c = 0; c < kChannels; ++c) {
    EXPECT_EQ(s.banks[c].liveBands[2].frequency, 1234);
    EXPECT_EQ(s.banks[c].liveBands[2].filterType, kHighShelf);
    EXPECT_EQ(s.banks[c].liveBands[2].gainStep, before.gainStep);  // kept from A's live band
    EXPECT_EQ(s.banks[c].liveBands[2].qStep, before.qStep);
    EXPECT_EQ(s.banks[c].Preset(4, 2).frequency, 1234);  // stored under A's preset on both
  }
  EXPECT_EQ(s.gain[0], 12);
  EXPECT_EQ(s.feedback[1], 1);
}

TEST(CliOnline, UsageAndFailures) {
  CliRig rig(42803);
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"set-band", "C", "3"}, 2},
      {{"set-band", "A", "11"}, 2},
      {{"set-band", "A", "1", "--q", "0.1"}, 2},
      {{"set-band", "A", "1", "--freq", "20001"}, 2},
      {{"set-gain", "A", "31"}, 2},
      {{"set-fbk", "A", "maybe"}, 2},
      {{"monitor", "--seconds", "0"}, 2},
      {{"load", "/nonexistent/x.dat"}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(rig.Ctl(c.args).code, c.code) << c.args[0] << " " << c.args.back();
  SimulatorOptions silent;
  silent.silent = true;
  CliRig quiet(42804, silent);
  EXPECT_EQ(quiet.Ctl({"status"}, "1").code, 1);
}

TEST(CliOnline, MonitorPrintsLevelLines) {
  CliRig rig(42805);
  const CtlRun r = rig.Ctl({"monitor", "--seconds", "2"});
  EXPECT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int a = -1, b = -1, sa = -1, sb = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d", &a, &b, &sa, &sb), 4) << line;
    EXPECT_EQ(sa, LevelToSegments(a));
    EXPECT_EQ(sb, LevelToSegments(b));
    ++count;
  }
  EXPECT_GE(count, 1);
  EXPECT_EQ(rig.sim->Received().back().text, "%K,01,00,5661#");
}

TEST(CliOnline, StatusSetBandAndMonitorCompleteOverALossyLink) {
  // Three in ten datagrams to the receiver are lost: a lost preset request is
  // asked again. A fresh simulator for each command draws its losses in the
  // same order every run.
  for (uint32_t seed : {3u, 4u, 5u}) {
    SimulatorOptions options;
    options.lossProbability = 0.3;
    options.seed = seed;
    const uint16_t port = static_cast<uint16_t>(42811 + 3 * (seed - 3));
    CliRig statusRig(port, options);
    const CtlRun status = statusRig.Ctl({"status"}, "20");
    EXPECT_EQ(status.code, 0) << seed;
    EXPECT_NE(status.out.find("channel B:"), std::string::npos) << status.out;
    CliRig bandRig(port + 1, options);
    EXPECT_EQ(bandRig.Ctl({"set-band", "A", "2", "--freq", "2222"}, "20").code, 0) << seed;
    EXPECT_EQ(bandRig.sim->State().banks[0].liveBands[1].frequency, 2222) << seed;
    CliRig monitorRig(port + 2, options);
    const CtlRun monitor = monitorRig.Ctl({"monitor", "--seconds", "2"}, "20");
    EXPECT_EQ(monitor.code, 0) << seed;
    EXPECT_NE(monitor.out.find('\n'), std::string::npos) << seed << ": no level line";
  }
}

TEST(CliOnline, SaveThenLoadRoundTrips) {
  SimulatorOptions options;
  CliRig source(42806, options);
  ASSERT_TRUE(source.sim->Execute("preset B 8"));
  ASSERT_TRUE(source.sim->Execute("gain A 21"));
  ASSERT_TRUE(source.sim->Execute("fbk A on"));
  const std::string path = TempPath("saved.dat");
  ASSERT_EQ(source.Ctl({"save", path}).code, 0);

  CliRig target(42807);
  ASSERT_EQ(target.Ctl({"load", path}).code, 0);
  const SimulatorState a = source.sim->State(), b = target.sim->State();
  for (int c = 0; c < kChannels; ++c) {
    for (int band = 0; band < kBands; ++band) {
      EXPECT_EQ(b.banks[c].liveBands[band].frequency, a.banks[c].liveBands[band].frequency);
      EXPECT_EQ(b.banks[c].liveBands[band].gainStep, a.banks[c].liveBands[band].gainStep);
      // The band commands carry the file's current preset, where the receiver stores them.
      EXPECT_EQ(b.banks[c].Preset(a.banks[c].currentPreset, band).qStep, a.banks[c].liveBands[band].qStep);
    }
    EXPECT_EQ(b.gain[c], a.gain[c]);
    EXPECT_EQ(b.feedback[c], a.feedback[c]);
  }
  // The load sent 20 band commands, then feedback A, B and gain A, B.
  std::string letters;
  for (const ReceivedMessage& m : target.sim->Received()) letters += m.text.substr(1, 1);
  EXPECT_NE(letters.find(std::string(20, 'E') + "JJDD"), std::string::npos) << letters;
}

// Opening a file shows the reported preset of the shown channel, as the panel
// does: its bands (1 to 7) become the live bands that are sent, in that slot.
TEST(CliOnline, LoadShowsTheReportedPresetBeforeSending) {
  EqModel file;
  file.InitFactoryPresets();
  file.SyncFromReference();
  constexpr int kReported = 3;
  file.link.reportedPreset = {kReported, 0};
  file.Bank(0).currentPreset = 0;
  file.Bank(0).Preset(kReported, 0).frequency = 640;
  file.Bank(0).liveBands[0].frequency = 777;   // not what the panel sends
  file.Bank(0).liveBands[8].frequency = 9100;  // bands 8 to 10 are not loaded
  const std::string path = TempPath("reported.dat");
  ASSERT_TRUE(SaveFile(file, path));

  CliRig rig(42808);
  ASSERT_EQ(rig.Ctl({"load", path}).code, 0);
  const SimulatorState s = rig.sim->State();
  EXPECT_EQ(s.banks[0].liveBands[0].frequency, 640);
  EXPECT_EQ(s.banks[0].Preset(kReported, 0).frequency, 640);
  EXPECT_EQ(s.banks[0].liveBands[8].frequency, 9100);
  // The receiver's view is A (selection 1): B's bands go out as stored.
  EXPECT_EQ(s.banks[1].liveBands[0].frequency, file.Bank(1).liveBands[0].frequency);
}

// A damaged file's numbers are clamped before a load sends them: B's current
// preset of 15 goes out as preset 10 (field "A", not "10"), an echo value of
// 300 as 255 (not masked to 44), an INT32_MIN gain as 0.
TEST(CliOnline, LoadClampsADamagedFile) {
  EqModel file;
  file.InitFactoryPresets();
  file.SyncFromReference();
  file.Bank(1).currentPreset = 15;
  file.link.echoValue = {300, 0};
  file.link.gain = {INT32_MIN, 0};
  const std::string path = TempPath("damaged.dat");
  ASSERT_TRUE(SaveFile(file, path));

  CliRig rig(42814);
  ASSERT_EQ(rig.Ctl({"load", path}).code, 0);
  int bandsOfB = 0;
  bool gainA = false;
  for (const ReceivedMessage& m : rig.sim->Received()) {
    if (m.text.rfind("%E,01,02,", 0) == 0) {
      ++bandsOfB;
      EXPECT_NE(m.text.find(",A,"), std::string::npos) << m.text;
    }
    gainA = gainA || m.text == BuildChannelGain(kDeviceAddress, 0, 255, 0);
  }
  EXPECT_EQ(bandsOfB, kBands);
  EXPECT_TRUE(gainA);
}

// Global options after the command, --opt=value, and -v: every datagram on
// stderr with its direction, peer and text.
TEST(CliOnline, VerboseTracesEveryDatagram) {
  CliRig rig(42809);
  const CtlRun r = rig.Joined("status -v --timeout=5");
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string peer = rig.Address() + ":42809";
  EXPECT_NE(r.out.find(" > " + peer + " %Z"), std::string::npos) << r.out.substr(0, 400);
  EXPECT_NE(r.out.find(" < " + peer + " %Z"), std::string::npos) << r.out.substr(0, 400);
  EXPECT_NE(r.out.find(" > " + peer + " %K,01,00,5661#"), std::string::npos);
  EXPECT_NE(r.out.find("channel A: preset"), std::string::npos);
}

TEST(CliOnline, MonitorJsonIsOneObjectALine) {
  CliRig rig(42810);
  const CtlRun r = rig.Ctl({"monitor", "--json", "--seconds", "0.6"});
  EXPECT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const auto object = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(object.is_object()) << line;
    ASSERT_EQ(object["level"].size(), 2u) << line;
    EXPECT_EQ(object["segments"][0], LevelToSegments(object["level"][0].get<int>())) << line;
    EXPECT_EQ(object["segments"][1], LevelToSegments(object["level"][1].get<int>())) << line;
    EXPECT_EQ(object["time"].get<std::string>().size(), 24u) << line;  // 2026-12-18T21:03:04.123Z
  }
  EXPECT_GE(count, 1);
}

// Ctrl+C: the report switch still goes off, then exit 130 saying so.
TEST(CliOnline, InterruptCleansUpAndExits130) {
  CliRig rig(42811);
  auto child = rig.StartJoined("monitor");
  child->CloseInput();
  ASSERT_NE(child->ReadLine(), "");  // a level line: connected
  ::kill(child->Pid(), SIGINT);
  const std::string rest = child->ReadAll();
  EXPECT_EQ(child->Wait(std::chrono::seconds{30}), 130);
  EXPECT_NE(rest.find("cancelled"), std::string::npos) << rest;
  EXPECT_EQ(rig.sim->Received().back().text, "%K,01,00,5661#");
}

// An update stopped by Ctrl+C says so, not that a block reply went missing.
TEST(CliOnline, InterruptedUpdateIsCancelledNotFailed) {
  CliRig rig(42813);
  const std::string image = TempPath("image.bin");
  std::ofstream(image, std::ios::binary) << std::string(20 * 256, 'k');
  auto child = rig.StartJoined("update " + image);
  child->CloseInput();
  // Not a terminal: progress comes as whole lines, the first once the start is answered.
  EXPECT_NE(child->ReadLine().find("blocks"), std::string::npos);
  ::kill(child->Pid(), SIGINT);
  const std::string rest = child->ReadAll();
  EXPECT_EQ(child->Wait(std::chrono::seconds{30}), 130);
  EXPECT_NE(rest.find("cancelled"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("no reply"), std::string::npos) << rest;
  EXPECT_EQ(rest.find('\r'), std::string::npos) << rest;
}

TEST(CliOnline, UsageErrorsNameTheArgumentAndHelpIsPerCommand) {
  CliRig rig(42812);
  const CtlRun bad = rig.Joined("set-band C 3");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("CH: takes A, B or AB, not \"C\""), std::string::npos) << bad.out;
  const CtlRun help = rig.Joined("status --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--json"), std::string::npos) << help.out;
  const CtlRun version = rig.Joined("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("km730s-ctl ", 0), 0u) << version.out;
  EXPECT_TRUE(rig.sim->Received().empty());  // none of these talked to the receiver
}

}  // namespace
}  // namespace km730s
