// bridge_bench [N ...]: for each count of receivers (default 100 and 250), all
// simulated by one km730s-sim --count N reporting ten times a second:
//  - the real km730s-bridge as a child: start to every receiver online and
//    read back, then its CPU (share of one core) and resident memory over 10 s;
//  - the bridge in this process, observed at its link socket: level report
//    received to the WebSocket client (p50, p99), and an HTTP or OSC command to
//    its datagram leaving for the receiver (median).
// Run it inside its own network namespace (see the README): it uses 127.0.140.0/24.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "BridgeTestSupport.h"
#include "sim/SimulatorGroup.h"

// Runs every requested receiver count through two measurements, one after the other, on loopback
// addresses where Host(1) is the bridge and Host(2) onward are the receivers. The first starts
// simulator and bridge as child processes, polls the bridge's HTTP API until the receivers are
// ready, then samples /proc. The second runs both in this process: an observer on the bridge's
// link timestamps datagrams into a SocketLog, and the main thread, acting as client, matches
// WebSocket messages and its own commands against that log. Both measurements bind the same link
// addresses and port, so one must have released them before the next starts.
extern char** environ;

namespace km730s::test {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;
constexpr const char* kNet = "127.0.140";
constexpr uint16_t kLinkPort = 39140;
// The two fixed client ports serve the child bridge only; the bridge in this process is given port
// 0.
constexpr uint16_t kHttpPort = 39185;
constexpr uint16_t kOscPort = 39195;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy, so sorting leaves the caller's samples in order. The index is p times the size,
// cut to a whole number: 200 samples at 0.5 give index 100, and 1.0 gives 200, clamped to 199, the
// maximum. No samples give 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The argument list is a copy because argv points into its strings, which must live until
// posix_spawn returns. argv[0] has to be a path, since PATH is not searched.
pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The guard matters: kill with 0 or -1 would signal a whole process group or every process it may
// reach. Waiting for the exit means the child's sockets are closed on return.
void Reap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// utime + stime of a process in seconds, and its VmRSS in MB.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The process name stands in parentheses and may itself hold spaces or parentheses, so parsing
  // starts after the last one. Skipping two characters makes the first token field 3, which is why
  // the loop counts from 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  // The fields are in clock ticks: 250 ticks at 100 per second are 2.5 s.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The colon is part of the match, so a longer key with the same beginning is not taken. Values are
// in kB: 51200 becomes 50 MB. A key that is not found gives 0.
double StatusMb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

// Any answer but a 200 with an array counts as none ready, so a caller polling with WaitUntil
// simply tries again.
int CountReady(const std::string& host, uint16_t port) {
  const HttpAnswer a = HttpCall(host, port, http::verb::get, "/api/receivers");
  if (a.status != 200 || !a.json.is_array()) return 0;
  int ready = 0;
  for (const Json& r : a.json) ready += r["online"].get<bool>() && r["readBack"].get<bool>();
  return ready;
}

std::string Host(int k) { return std::string(kNet) + "." + std::to_string(k); }

void ProcessFigures(int count) {
  const std::string config = "/tmp/bridge-bench-" + std::to_string(getpid()) + ".ini";
  {
    std::ofstream out(config);
    out << "receiver = [";
    for (int k = 0; k < count; ++k) out << (k ? ", " : "") << '"' << Host(k + 2) << '"';
    out << "]\n";
  }
  const pid_t sims = Spawn(
      {KM730S_SIM_PATH, "--address", Host(2), "--port", std::to_string(kLinkPort), "--count", std::to_string(count)});
  usleep(300000);  // the simulator binds before the bridge sends its first request
  const auto start = std::chrono::steady_clock::now();
  const pid_t bridge = Spawn({KM730S_BRIDGE_PATH, "--quiet", "--local", Host(1), "--port", std::to_string(kLinkPort),
                              "--http", Host(1) + ":" + std::to_string(kHttpPort), "--osc",
                              Host(1) + ":" + std::to_string(kOscPort), "--config", config});
  // After 120 s the run goes on and prints its figures marked NOT all online.
  const bool online = WaitUntil([&] { return CountReady(Host(1), kHttpPort) == count; }, std::chrono::seconds(120));
  const double startMs = Ms(std::chrono::steady_clock::now() - start);
  // Sampled after the wait, so the work of starting up stays out of the CPU share.
  const double cpu0 = CpuSeconds(bridge);
  const auto t0 = std::chrono::steady_clock::now();
  sleep(10);
  // Divides by the measured time, not by a nominal 10 s; 0.25 s of CPU over 10 s gives 0.025,
  // printed as 2.50 %.
  const double cpuShare =
      (CpuSeconds(bridge) - cpu0) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "%d receivers, km730s-bridge process: %s after %.0f ms; CPU %.2f %% of one core; VmRSS %.1f MB "
      "(peak %.1f MB)\n",
      count, online ? "all online and read back" : "NOT all online", startMs, 100 * cpuShare, StatusMb(bridge, "VmRSS"),
      StatusMb(bridge, "VmHWM"));
  std::fflush(stdout);
  Reap(bridge);
  Reap(sims);
  std::remove(config.c_str());
}

// Receive times of level reports per receiver, and send times of commands, at the bridge's socket.
struct SocketLog {
  // Guards both containers, which the observer fills while the main thread reads them.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::vector<std::pair<std::string, SteadyTime>>> reports;  // id -> (text, time)
  std::vector<std::pair<std::string, SteadyTime>> sent;                            // "id text"
};

// Must give exactly the text the observer stores, such as "12,200", because messages and reports
// are paired by comparing strings.
std::string LevelText(const Json& level) {
  return std::to_string(level[0].get<int>()) + "," + std::to_string(level[1].get<int>());
}

std::string OscGain(const std::string& id, int value) {
  return OscBytes("/km730s/" + id + "/A/gain", {{'i', static_cast<double>(value)}});
}

void InProcessFigures(int count) {
  SimulatorOptions base;
  base.address = Host(2);
  base.port = kLinkPort;
  SimulatorGroup sims(*PlanReceivers(base, count, false, nullptr));
  if (!sims.Start()) return;
  Ipv4 local{};
  ParseIpv4(Host(1), local);
  SetLocalAddressOverride(local);
  bridge::BridgeOptions o;
  o.local = local;
  o.port = kLinkPort;
  // Port 0 lets the system choose; clients below ask the app for the port it got.
  o.http = {local, 0};
  o.osc = {local, 0};
  for (int k = 0; k < count; ++k) {
    Endpoint e{{}, kLinkPort};
    ParseIpv4(Host(k + 2), e.address);
    o.receivers.push_back(e);
  }
  bridge::BridgeApp app(o);
  std::string error;
  if (!app.Start(error)) {
    std::printf("bridge: %s\n", error.c_str());
    return;
  }
  SocketLog log;
  app.Links().SetObserver([&](const DatagramEvent& e) {
    // Taken before the lock, so waiting for the mutex does not shift the recorded time.
    const auto now = std::chrono::steady_clock::now();
    if (e.text.size() < 2) return;
    std::lock_guard lock(log.mutex);
    if (e.direction == DatagramDirection::kReceived && e.text[1] == 'K') {
      const auto report = ParseLevelReport(e.text);
      if (!report) return;
      auto& list = log.reports[e.peer.AddressText()];
      list.emplace_back(std::to_string(report->level[0]) + "," + std::to_string(report->level[1]), now);
      // Bounds the memory per receiver: the 65th entry drops the oldest 32 and leaves 33.
      if (list.size() > 64) list.erase(list.begin(), list.begin() + 32);
    } else if (e.direction == DatagramDirection::kSent && e.text[1] == 'D') {
      log.sent.emplace_back(e.peer.AddressText() + " " + std::string(e.text), now);
      log.changed.notify_all();
    }
  });
  // Run occupies its own thread until Stop, leaving this one free to play the client.
  std::thread runner([&] { app.Run(false); });
  WaitUntil([&] { return CountReady(Host(1), app.HttpPort()) == count; }, std::chrono::seconds(120));

  // Level to WebSocket client.
  WsClient ws;
  ws.Connect(Host(1), app.HttpPort());
  std::vector<double> latencies;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    // Two seconds without a message end the measurement early; the printed message count then
    // shows it.
    const auto m = ws.Next(std::chrono::seconds(2));
    if (!m) break;
    const auto now = std::chrono::steady_clock::now();
    if ((*m)["type"] != "level") continue;
    const std::string text = LevelText((*m)["level"]);
    std::lock_guard lock(log.mutex);
    const auto& list = log.reports[(*m)["id"].get<std::string>()];
    // Searches from the newest report back, because the same pair of levels can occur more than
    // once. A message without a matching report adds no sample.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->first == text) {
        latencies.push_back(Ms(now - it->second));
        break;
      }
    }
  }
  std::printf(
      "%d receivers, level report at the bridge's socket to WebSocket client: %zu messages, p50 %.2f ms, "
      "p99 %.2f ms, max %.2f ms\n",
      count, latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.99), Percentile(latencies, 1.0));

  // Command to datagram: HTTP and OSC gain changes on receivers in turn.
  asio::io_context io;
  asio::ip::udp::socket osc(io, asio::ip::udp::endpoint(asio::ip::make_address(Host(1)), 0));
  const asio::ip::udp::endpoint oscTo(asio::ip::make_address(Host(1)), app.OscPort());
  for (const char* via : {"HTTP", "OSC"}) {
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
      // Receivers take turns while the value runs from 0 to 30. With 100 receivers the first is
      // visited at i = 0 and i = 100, with values 0 and 100 % 31 = 7.
      const std::string id = Host(2 + i % count);
      const int value = i % 31;
      std::size_t before = 0;
      {
        // The size must be read before the command goes out: the entry that later appears at this
        // index is taken as the command's datagram.
        std::lock_guard lock(log.mutex);
        before = log.sent.size();
      }
      const auto t0 = std::chrono::steady_clock::now();
      if (via[0] == 'H') {
        HttpCall(Host(1), app.HttpPort(), http::verb::post, "/api/receivers/" + id + "/gain",
                 R"({"channel":"A","attenuation":)" + std::to_string(value) + "}");
      } else {
        osc.send_to(asio::buffer(OscGain(id, value)), oscTo);
      }
      std::unique_lock lock(log.mutex);
      // The predicate is checked before sleeping, so a datagram logged while HttpCall was still
      // waiting for its answer is not missed. A timeout skips the sample, and the printed total
      // falls below 200.
      if (!log.changed.wait_for(lock, std::chrono::seconds(5), [&] { return log.sent.size() > before; })) continue;
      times.push_back(Ms(log.sent[before].second - t0));
    }
    std::printf("%d receivers, %s gain command to its datagram sent: median %.3f ms, p99 %.3f ms (%zu of 200)\n", count,
                via, Percentile(times, 0.5), Percentile(times, 0.99), times.size());
  }
  std::fflush(stdout);
  // The observer refers to log, which is destroyed before app, so it is detached first. Stop must
  // precede join, as it is what ends Run.
  app.Links().SetObserver({});
  app.Stop();
  runner.join();
  sims.Stop();
}

}  // namespace
}  // namespace km730s::test

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 250};
  for (int n : counts) {
    // Receivers start at Host(2), so 250 of them end at 127.0.140.251. An argument that is not a
    // number becomes 0 and is refused here too.
    if (n < 1 || n > 250) {
      std::fprintf(stderr, "bridge_bench: counts are 1 to 250 (one /24)\n");
      return 2;
    }
    km730s::test::ProcessFigures(n);
    km730s::test::InProcessFigures(n);
  }
  return 0;
}
