// Figures of many sessions on one link socket: the hub's routing cost with
// many sessions registered, and 250 connected sessions against 250 simulated
// receivers: start to all read back, then CPU and memory with every receiver
// reporting ten times a second.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/Link.h"
#include "link/LinkHub.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;

const Ipv4 kHubAddress{127, 0, 150, 1};

Ipv4 ReceiverAddress(int n) { return {127, 0, static_cast<uint8_t>(151 + n / 250), static_cast<uint8_t>(2 + n % 250)}; }

// Datagrams through the hub to one session among `sessions` registered ones.
void BM_HubRouting(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const uint16_t port = 43191;
  LinkHub hub;
  if (!hub.Open(kHubAddress, port)) return state.SkipWithError("hub did not open");
  std::atomic<long> delivered{0};
  for (int i = 0; i < sessions; ++i) hub.Register({ReceiverAddress(i), port}, [&](const Datagram&) { ++delivered; });
  UdpSocket peer;
  if (!peer.Open(ReceiverAddress(sessions / 2), port)) return state.SkipWithError("peer did not open");
  const std::string report = "%K,01,8040,0000#";
  constexpr int kBurst = 200;  // well inside the socket's receive buffer
  long expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) peer.SendTo({kHubAddress, port}, report);
    expected += kBurst;
    while (delivered.load() < expected) std::this_thread::yield();
  }
  state.SetItemsProcessed(expected);
  state.counters["sessions"] = sessions;
}
BENCHMARK(BM_HubRouting)->Arg(1)->Arg(250)->Unit(benchmark::kMicrosecond);

// Counts what a session hears, without queues: the owner's work is not measured here.
class CountingListener : public LinkListener {
 public:
  void OnStatusReply(const StatusReply&, bool) override { ++statuses; }
  void OnPresetReply(const PresetReply&) override { ++presets; }
  void OnLevelReport(const LevelReport&, bool) override { ++levels; }
  void OnStateNotice(const StateNotice&) override {}
  void OnAddressReply(const AddressReply&) override {}
  void OnReportsResumed() override {}
  void OnReportSilence() override {}
  void OnConnectFailed() override {}
  void OnAddressChanged() override {}
  void OnAddressChangeTimedOut() override {}
  void OnBandAcknowledged(const std::string&) override {}
  void OnBandAbandoned(const std::string&) override {}
  void OnLinkLost() override {}
  void OnSocketError(const std::string&) override {}
  bool ReadBack() const { return statuses >= 2 && presets >= 20; }

  std::atomic<int> statuses{0}, presets{0}, levels{0};
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The receivers run in a child process so only the sessions' CPU is counted.
pid_t StartReceivers(int count, uint16_t port) {
  const pid_t child = fork();
  if (child != 0) return child;
  std::vector<std::unique_ptr<Simulator>> sims;
  for (int i = 0; i < count; ++i) {
    SimulatorOptions options;
    options.address = Endpoint{ReceiverAddress(i), port}.AddressText();
    options.port = port;
    sims.push_back(std::make_unique<Simulator>(options));
    if (!sims.back()->Start()) _exit(1);
  }
  for (;;) pause();
}

void BM_ManySessionsOnOneHub(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const uint16_t port = static_cast<uint16_t>(43192 + count % 7);
  const pid_t receivers = StartReceivers(count, port);
  SetLocalAddressOverride(kHubAddress);
  auto hub = std::make_shared<LinkHub>();
  // The child binds its receivers meanwhile; the hub is ours alone.
  if (!hub->Open(kHubAddress, port)) {
    kill(receivers, SIGKILL);
    waitpid(receivers, nullptr, 0);
    return state.SkipWithError("hub did not open");
  }
  std::this_thread::sleep_for(1s);  // let the child bind every receiver before the first request
  const long residentBefore = ResidentKb();
  std::vector<std::unique_ptr<CountingListener>> listeners;
  std::vector<std::unique_ptr<Link>> links;
  for (int i = 0; i < count; ++i) {
    listeners.push_back(std::make_unique<CountingListener>());
    links.push_back(std::make_unique<Link>(*listeners.back()));
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) links[i]->Open(hub, {ReceiverAddress(i), port});
    int online = 0;
    const auto deadline = start + 30s;
    while (online < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
      online = 0;
      for (const auto& l : listeners) online += l->ReadBack() ? 1 : 0;
    }
    state.counters["all_read_back_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["online"] = online;

    // Steady state: every receiver reports; the owner ticks each session every 200 ms.
    int levelsBefore = 0;
    for (const auto& l : listeners) levelsBefore += l->levels;
    const double cpuStart = ProcessCpuSeconds();
    const auto steady = std::chrono::steady_clock::now();
    for (auto tick = steady + 200ms; tick < steady + 5s; tick += 200ms) {
      std::this_thread::sleep_until(tick);
      for (auto& link : links) link->Tick();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - steady).count();
    int levels = 0;
    for (const auto& l : listeners) levels += l->levels;
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
    state.counters["reports_per_s"] = (levels - levelsBefore) / wall;
    state.counters["resident_mb"] = static_cast<double>(ResidentKb()) / 1024.0;
    state.counters["sessions_mb"] = static_cast<double>(ResidentKb() - residentBefore) / 1024.0;
  }
  // Report switches off side by side, then the sessions stop.
  for (auto& link : links) link->Disconnect();
  for (auto& link : links) link->WaitUntilSent(5s);
  links.clear();
  kill(receivers, SIGTERM);
  waitpid(receivers, nullptr, 0);
}
BENCHMARK(BM_ManySessionsOnOneHub)->Arg(100)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace km730s
