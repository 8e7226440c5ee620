// Figures of km730s-sim as its own process: the CPU (of one core) and resident
// memory while every receiver sends its ten level reports a second, for one
// receiver and for 100 and 250 in one process (--count). The CPU is read from
// the scheduler's per-thread run times, which count nanoseconds.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "link/Commands.h"
#include "link/UdpSocket.h"

namespace km730s {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint16_t kSimPort = 42990;
const Ipv4 kFirst{127, 0, 149, 2};
const Ipv4 kPeer{127, 0, 148, 1};

// The run time of every thread of the process, in seconds.
double ProcessRunSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return 0;
  double total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += static_cast<double>(ns) * 1e-9;
  }
  ::closedir(dir);
  return total;
}

double ResidentMegabytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (out) std::fclose(out);
  }
};

// Starts km730s-sim with `count` receivers and waits for its ready lines.
bool StartSimulator(Child& child, int count) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    const std::string address = Endpoint{kFirst, 0}.AddressText(), port = std::to_string(kSimPort),
                      n = std::to_string(count);
    ::execl(KM730S_SIM_PATH, KM730S_SIM_PATH, "--address", address.c_str(), "--port", port.c_str(), "--count",
            n.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  child.out = ::fdopen(fds[0], "r");
  char line[256];
  for (int i = 0; i < count; ++i) {
    if (!std::fgets(line, sizeof line, child.out)) return false;
  }
  return true;
}

void BM_SimulatorReporting(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Child child;
  if (!StartSimulator(child, count)) return state.SkipWithError("simulator did not start");
  UdpSocket peer;
  if (!peer.Open(kPeer, 0)) return state.SkipWithError("no peer socket");
  std::atomic<long> reports{0};
  std::atomic<bool> done{false};
  std::thread counter([&] {
    while (!done) {
      if (auto d = peer.Receive(100); d && d->data.rfind("%K", 0) == 0) ++reports;
    }
  });
  for (int i = 0; i < count; ++i) {
    Endpoint to{kFirst, kSimPort};
    to.address[3] = static_cast<uint8_t>(kFirst[3] + i);
    peer.SendTo(to, BuildReportSwitch(1, true));
  }
  std::this_thread::sleep_for(1s);  // every receiver reporting before the window
  for (auto _ : state) {
    const long reportsBefore = reports;
    const double cpuBefore = ProcessRunSeconds(child.pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(10s);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["cpu_percent"] = 100.0 * (ProcessRunSeconds(child.pid) - cpuBefore) / wall;
    state.counters["reports_per_s"] = static_cast<double>(reports - reportsBefore) / wall;
    state.counters["rss_mb"] = ResidentMegabytes(child.pid);
  }
  done = true;
  peer.Interrupt();
  counter.join();
}
// Receivers are numbered within one /24 from kFirst, so at most 250.
BENCHMARK(BM_SimulatorReporting)->Arg(1)->Arg(100)->Arg(250)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace km730s

BENCHMARK_MAIN();
