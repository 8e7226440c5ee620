// Start-up, memory and drag-step figures of the main window.
#include <benchmark/benchmark.h>
#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "response/CResponseGraph.h"

namespace {

using namespace km730s;

struct Panel {
  QTemporaryDir dir;
  PanelSettings settings{dir.filePath(QStringLiteral("bench.ini"))};
  std::unique_ptr<CPanelDlg> window;

  // Loopback addresses: the defaults would reach the local network.
  static PanelOptions Loopback() {
    PanelOptions options;
    options.local = Ipv4{127, 0, 0, 1};
    options.receiver = QStringLiteral("127.0.0.2");
    return options;
  }

  // Builds the window, shows it and waits until it is exposed and painted.
  void Start() {
    window = std::make_unique<CPanelDlg>(settings, Loopback(), Language::kEnglish);
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
  }
};

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void BM_WindowShown(benchmark::State& state) {
  for (auto _ : state) {
    Panel panel;
    const auto start = std::chrono::steady_clock::now();
    panel.Start();
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(elapsed.count());
    state.PauseTiming();
    panel.window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
// The first window of the process pays for fonts, skin images and the platform.
BENCHMARK(BM_WindowShown)->Name("BM_FirstWindowShown")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ResidentMemory(benchmark::State& state) {
  Panel panel;
  panel.Start();
  for (auto _ : state) benchmark::DoNotOptimize(ResidentKb());
  state.counters["VmRSS_MB"] = ResidentKb() / 1024.0;
}
BENCHMARK(BM_ResidentMemory)->Iterations(1);

void BM_MarkerDragStep(benchmark::State& state) {
  Panel panel;
  panel.Start();
  CPanelDlg& w = *panel.window;
  w.SelectPreset(1);
  w.ToggleClearEq();
  CResponseGraph* graph = w.graph();
  int step = 0;
  for (auto _ : state) {
    // What a mouse move does: new point values, the notification, then the repaint.
    graph->pointGain()[3] = -10.0 + (step % 20);
    graph->pointFreq()[3] = 800.0 + 10 * (step % 20);
    ++step;
    emit graph->graphNotify(3, 1);
    graph->repaint();
  }
}
BENCHMARK(BM_MarkerDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

KM730S_QT_BENCHMARK_MAIN()
