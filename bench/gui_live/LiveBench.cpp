// The connected panel: idle CPU while a receiver reports ten times a second,
// the time from a level report's arrival to the repainted meter segment, and
// memory and answer times under a flood of datagrams from the receiver's own
// address. Panel and simulator share this process (127.0.83.1 / 127.0.83.2, a
// port free for this run).
#include <benchmark/benchmark.h>
#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchEndpoints.h"
#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "sim/SimReplies.h"
#include "sim/Simulator.h"

namespace {

using namespace km730s;
using Clock = std::chrono::steady_clock;

const Ipv4 kLocal{127, 0, 83, 1};
const Ipv4 kReceiver{127, 0, 83, 2};
const uint16_t kPort = bench::RunPort({kLocal, kReceiver});

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

template <typename Predicate>
bool SpinUntil(Predicate done, int deadlineMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > deadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A shown window connected to a reporting simulator.
struct ConnectedPanel {
  QTemporaryDir dir;
  PanelSettings settings{dir.filePath(QStringLiteral("bench.ini"))};
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<CPanelDlg> window;

  bool Start() {
    SetLocalAddressOverride(kLocal);
    SimulatorOptions options;
    options.address = "127.0.83.2";
    options.port = kPort;
    options.reportIntervalMs = 100;
    sim = std::make_unique<Simulator>(options);
    if (!sim->Start()) return false;
    PanelOptions panelOptions;
    panelOptions.local = kLocal;
    panelOptions.port = kPort;
    window = std::make_unique<CPanelDlg>(settings, panelOptions, Language::kEnglish);
    DialogHooks hooks = DialogHooks::Standard();
    hooks.message = [](QWidget*, const QString&, const QString&) {};
    window->SetDialogHooks(hooks);
    window->show();
    if (!SpinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000)) return false;
    if (!window->OpenLink(kReceiver)) return false;
    auto* indicator = window->ControlAs<CSkinButton>(panel_id::kConnection);
    return SpinUntil([&] { return window->IsConnected() && indicator->GetCheck() == 1; }, 20000);
  }

  CSkinButton* TopSegmentA() const { return window->ControlAs<CSkinButton>(panel_id::kMeterA); }
};

void BM_IdleCpuConnected(benchmark::State& state) {
  ConnectedPanel panel;
  if (!panel.Start()) {
    state.SkipWithError("no connection to the simulator");
    return;
  }
  Spin(1000);  // the read-back is over
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = Clock::now();
    Spin(5000);
    cpu = ProcessCpuSeconds() - cpu0;
    wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  }
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
  state.counters["wall_s"] = wall;
}
BENCHMARK(BM_IdleCpuConnected)->Iterations(1)->Unit(benchmark::kMillisecond);

// Times the first paint of a widget after a mark.
class PaintProbe : public QObject {
 public:
  std::atomic<long long> mark{0};  // ns since epoch of the clock; 0: not armed
  long long painted = 0;
  int wantCheck = -1;
  CSkinButton* target = nullptr;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target && event->type() == QEvent::Paint && painted == 0 && mark.load() != 0 &&
        target->GetCheck() == wantCheck) {
      painted = Clock::now().time_since_epoch().count();
    }
    return false;
  }
};

void BM_MeterFollowsReport(benchmark::State& state) {
  // Declared first: the link's thread reads them until the panel is gone.
  PaintProbe probe;
  std::atomic<int> wantLevel{-1};
  ConnectedPanel panel;
  if (!panel.Start()) {
    state.SkipWithError("no connection to the simulator");
    return;
  }
  probe.target = panel.TopSegmentA();
  probe.target->installEventFilter(&probe);
  // Runs on the link's receive thread, right after the datagram was read and parsed.
  panel.window->bridge().SetLevelProbe([&](const LevelReport& report) {
    if (report.level[0] == wantLevel.load() && probe.mark.load() == 0) {
      probe.mark = Clock::now().time_since_epoch().count();
    }
  });
  std::vector<double> latenciesMs;
  int step = 0;
  for (auto _ : state) {
    const bool high = step++ % 2 == 0;
    probe.painted = 0;
    probe.mark = 0;
    probe.wantCheck = high ? 1 : 0;
    wantLevel = high ? 255 : 0;
    panel.sim->Execute(high ? "level A 255" : "level A 0");
    if (!SpinUntil([&] { return probe.painted != 0; }, 5000)) {
      state.SkipWithError("the meter did not follow");
      return;
    }
    latenciesMs.push_back(static_cast<double>(probe.painted - probe.mark.load()) * 1e-6);
  }
  std::sort(latenciesMs.begin(), latenciesMs.end());
  state.counters["median_ms"] = latenciesMs[latenciesMs.size() / 2];
  state.counters["max_ms"] = latenciesMs.back();
}
BENCHMARK(BM_MeterFollowsReport)->Iterations(40)->Unit(benchmark::kMillisecond);

// Resident memory of this process in MB.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The datagrams of the flood, in turn, all well formed: mostly level reports
// with status, preset and notice replies among them (mix 0), or status replies
// alone, the costliest for the window (mix 1).
std::vector<std::string> FloodTexts(const SimulatorState& state, int mix) {
  if (mix == 1) return {sim::StatusReply(state)};
  std::vector<std::string> texts;
  for (int i = 0; i < 7; ++i) texts.push_back(sim::LevelReport(30 * i, 255 - 30 * i));
  texts.push_back(sim::StatusReply(state));
  texts.push_back(sim::PresetReply(state, 1, 4));
  texts.push_back(sim::StateNotice(state));
  return texts;
}

// How late the UI thread runs what is posted to it, every 20 ms from another thread.
class AnswerProbe {
 public:
  explicit AnswerProbe(QObject* target) : target_(target) {}
  ~AnswerProbe() { Stop(); }
  void Start() {
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto posted = Clock::now();
        QMetaObject::invokeMethod(
            target_,
            [this, posted] {
              const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
              std::lock_guard lock(mutex_);
              answersMs_.push_back(ms);
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<double> Answers() {
    std::lock_guard lock(mutex_);
    std::vector<double> sorted = answersMs_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

 private:
  QObject* target_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> answersMs_;
};

// 10,000 datagrams a second for 20 s from the receiver's address and port (the
// simulator gives up its socket to the flood once the panel is connected);
// the argument is the mix.
void BM_FloodFromTheReceiver(benchmark::State& state) {
  ConnectedPanel panel;
  if (!panel.Start()) {
    state.SkipWithError("no connection to the simulator");
    return;
  }
  Spin(1000);  // the read-back is over
  const std::vector<std::string> texts = FloodTexts(panel.sim->State(), static_cast<int>(state.range(0)));
  panel.sim->Stop();
  UdpSocket flood;
  if (!flood.Open(kReceiver, kPort)) {
    state.SkipWithError("cannot take the receiver's address");
    return;
  }
  constexpr int kPerSecond = 10000;
  constexpr auto kLength = std::chrono::seconds(20);
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::atomic<long> sent{0};
    std::thread sender([&] {
      const Endpoint to{kLocal, kPort};
      const auto start = Clock::now();
      auto next = start;
      while (Clock::now() - start < kLength) {
        for (int i = 0; i < kPerSecond / 1000; ++i) flood.SendTo(to, texts[sent++ % texts.size()]);
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
      }
      done = true;
    });
    AnswerProbe probe(panel.window.get());
    probe.Start();
    const double rssStart = ResidentMb();
    double rssMax = rssStart;
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = Clock::now();
    while (!done) {
      Spin(250);
      rssMax = std::max(rssMax, ResidentMb());
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    sender.join();
    probe.Stop();
    Spin(200);
    const std::vector<double> answers = probe.Answers();
    state.counters["datagrams_per_s"] = static_cast<double>(sent.load()) / wall;
    state.counters["rss_start_mb"] = rssStart;
    state.counters["rss_growth_mb"] = rssMax - rssStart;
    state.counters["answer_median_ms"] = answers.empty() ? -1 : answers[answers.size() / 2];
    state.counters["answer_max_ms"] = answers.empty() ? -1 : answers.back();
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["replies_dropped"] = static_cast<double>(panel.window->bridge().Dropped());
    state.counters["still_connected"] = panel.window->IsConnected() ? 1 : 0;
  }
}
BENCHMARK(BM_FloodFromTheReceiver)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

KM730S_QT_BENCHMARK_MAIN()
