// The connected panel: idle CPU while a receiver reports ten times a second,
// and the time from a level report's arrival to the repainted meter segment.
// Panel and simulator share this process (127.0.83.1 / 127.0.83.2, a port free for this run).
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
#include <memory>
#include <vector>

#include "BenchEndpoints.h"
#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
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

}  // namespace

KM730S_QT_BENCHMARK_MAIN()
