// Figures of the live link on loopback: band edit to acknowledgement, the
// read-back after a connect, and the CPU of an idle connected link.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "BenchEndpoints.h"
#include "link/CommandSequences.h"
#include "link/Link.h"
#include "link/LinkEventQueue.h"
#include "sim/Simulator.h"

namespace km730s {
namespace {

using namespace std::chrono_literals;

const Ipv4 kLocal{127, 0, 9, 1};

// Pops events until one holds a T. Events of other kinds that come first are dropped, so a caller
// that still needs them must count them itself.
template <typename T>
bool WaitFor(LinkEventQueue& q, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The short wait lets the loop look at the deadline again even when nothing arrives.
    auto e = q.Pop(100ms);
    if (e && std::holds_alternative<T>(*e)) return true;
  }
  return false;
}

// A read-back counts as complete after two status and twenty preset events, in whatever order they
// come. The statuses argument is the number the caller has already popped, since those will not
// come through the queue again.
bool WaitForReadBack(LinkEventQueue& q, int statuses = 0) {
  int presets = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline && (statuses < 2 || presets < 20)) {
    auto e = q.Pop(100ms);
    if (!e) continue;
    // The bool adds 0 or 1, so other kinds of event pass without being counted.
    statuses += std::holds_alternative<link_event::Status>(*e);
    presets += std::holds_alternative<link_event::Preset>(*e);
  }
  return statuses >= 2 && presets >= 20;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper
// middle value: 500 samples yield v[250], the 251st smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_BandEditToAcknowledgement(benchmark::State& state) {
  SimulatorOptions options;
  options.address = "127.0.9.2";
  options.port = bench::RunPort({kLocal, {127, 0, 9, 2}});
  options.noReports = true;
  Simulator sim(options);
  if (!sim.Start()) return state.SkipWithError("simulator did not start");
  SetLocalAddressOverride(kLocal);
  LinkEventQueue events;
  // The link keeps reporting into the queue, so the queue is declared first and destroyed last.
  Link link(events);
  link.Open({127, 0, 9, 2}, kLocal, options.port);
  if (!WaitForReadBack(events)) return state.SkipWithError("no read-back");
  EqModel model;
  model.InitFactoryPresets();
  std::vector<double> micros;
  int step = 0;
  for (auto _ : state) {
    // Runs from 100 to 1099 and then wraps, so consecutive edits differ. The 500 iterations
    // registered below use 100 to 599.
    model.Bank(0).liveBands[0].frequency = static_cast<int16_t>(100 + (step++ % 1000));
    LinkCommand band = BandCommand(model, 0, 0);
    band.pauseAfter = 0ms;
    // The clock starts after the command is built and covers queueing, the round trip and the
    // wake-up in Pop.
    const auto start = std::chrono::steady_clock::now();
    link.Enqueue(band);
    // Waiting here keeps one edit under way at a time, so the acknowledgement belongs to the edit
    // just queued.
    if (!WaitFor<link_event::BandAcknowledged>(events)) return state.SkipWithError("no acknowledgement");
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["median_us"] = Median(micros);
  // max_element returns the end iterator for an empty vector, which must not be dereferenced.
  state.counters["max_us"] = micros.empty() ? 0 : *std::max_element(micros.begin(), micros.end());
  link.Close();
}
BENCHMARK(BM_BandEditToAcknowledgement)->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_ReadBack(benchmark::State& state) {
  SimulatorOptions options;
  options.address = "127.0.9.3";
  options.port = bench::RunPort({kLocal, {127, 0, 9, 3}}, 1);
  options.noReports = true;
  Simulator sim(options);
  if (!sim.Start()) return state.SkipWithError("simulator did not start");
  SetLocalAddressOverride(kLocal);
  for (auto _ : state) {
    // A new queue and link for each pass make it start from a fresh connect, with no events left
    // from the pass before.
    LinkEventQueue events;
    Link link(events);
    link.Open({127, 0, 9, 3}, kLocal, options.port);
    if (!WaitForReadBack(events)) return state.SkipWithError("no read-back");
    // Closing the link is not part of the read-back, so the clock stands still for it.
    state.PauseTiming();
    link.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadBack)->Iterations(3)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The simulator runs as its own process so only the link's CPU is counted.
void BM_IdleConnectedCpu(benchmark::State& state) {
  const uint16_t port = bench::RunPort({kLocal, {127, 0, 9, 4}}, 2);
  // Built before the fork, so the child has nothing to do but call execl.
  const std::string portText = std::to_string(port);
  const pid_t sim = fork();
  if (sim == 0) {
    execl(KM730S_SIM_PATH, KM730S_SIM_PATH, "--address", "127.0.9.4", "--port", portText.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied from
    // the parent; the parent then notices by getting no status.
    _exit(127);
  }
  SetLocalAddressOverride(kLocal);
  LinkEventQueue events;
  Link link(events);
  bool connected = false;
  // The new process needs time to bind its socket, so opening is repeated: up to 50 tries of about
  // 200 ms, some ten seconds in all.
  for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
    link.Open({127, 0, 9, 4}, kLocal, port);
    connected = WaitFor<link_event::Status>(events, 200ms);
  }
  // WaitFor has already taken one status out of the queue, hence the starting count of 1.
  if (!connected || !WaitForReadBack(events, 1)) {
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    return state.SkipWithError("no connect");
  }
  EqModel model;
  model.InitFactoryPresets();
  for (auto _ : state) {
    int reports = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    auto nextTick = start + 200ms;
    // The owner's loop: apply events, supervise every 200 ms.
    while (std::chrono::steady_clock::now() - start < 3s) {
      // Waits no longer than the time left to the next tick, so a quiet queue cannot hold up the
      // supervision.
      if (auto e = events.Pop(
              std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - std::chrono::steady_clock::now()))) {
        if (auto* level = std::get_if<link_event::Level>(&*e)) {
          ApplyLevelReport(model, level->report);
          ++reports;
        }
      }
      if (std::chrono::steady_clock::now() >= nextTick) {
        link.Tick();
        // Advancing from the planned time instead of the current one keeps a late tick from
        // shifting those after it.
        nextTick += 200ms;
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Percent of one core, summed over the threads of this process: 0.03 CPU seconds in a 3 second
    // window give 1.0.
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
    state.counters["reports_per_s"] = reports / wall;
  }
  link.Close();
  // The link is closed while its peer still runs; waitpid then collects the child so no zombie
  // remains.
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
}
// One iteration is itself a 3 second window, so the result is in the counters and not in the
// reported time.
BENCHMARK(BM_IdleConnectedCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace km730s

BENCHMARK_MAIN();
