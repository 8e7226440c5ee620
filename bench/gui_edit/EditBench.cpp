// Undo of a marker drag, from the Undo command to the receiver's
// acknowledgement of the band it sends: the window, the link's queue and the
// simulator on loopback (127.0.148.x, port 41148; run in its own network
// namespace beside other runs).
#include <benchmark/benchmark.h>
#include "QtBenchmarkMain.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "response/CResponseGraph.h"
#include "sim/Simulator.h"

namespace {

using namespace km730s;
using namespace std::chrono_literals;

// Measures Undo in a real panel window whose link talks to a simulator in the same process. Each
// iteration drags a marker, lets the link send the change, notes the acknowledgement count, calls
// Undo and blocks until AckClock's count passes that number. Only the span from Undo to the
// acknowledgement is handed to the benchmark, so dragging and settling are not timed.
constexpr uint16_t kPort = 41148;
const Ipv4 kLocal{127, 0, 148, 1};

// Counts acknowledgements as the link's receive thread reports them.
struct AckClock {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  std::chrono::steady_clock::time_point last;

  void Note() {
    std::lock_guard lock(mutex);
    ++count;
    last = std::chrono::steady_clock::now();
    changed.notify_all();
  }
  // Compares with a count taken earlier, so an acknowledgement that arrives before the wait begins
  // still satisfies it. Returns false on timeout.
  bool WaitBeyond(int seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return count > seen; });
  }
  int Count() {
    std::lock_guard lock(mutex);
    return count;
  }
};

// Presses at the centre of the band's marker and moves in six steps. Multiplying before dividing
// keeps the steps even: dx = 40 gives 6, 13, 20, 26, 33 and exactly 40.
void Drag(CResponseGraph* graph, int band, int dx, int dy) {
  QPoint at;
  for (const GraphMarker& m : graph->Markers()) {
    if (m.band == band) at = QPoint(m.centre.x, m.centre.y);
  }
  QTest::mousePress(graph, Qt::LeftButton, {}, at);
  for (int i = 1; i <= 6; ++i) QTest::mouseMove(graph, at + QPoint(dx * i / 6, dy * i / 6));
  QTest::mouseRelease(graph, Qt::LeftButton, {}, at + QPoint(dx, dy));
}

bool WaitConnected(CPanelDlg& w) {
  auto* indicator = w.ControlAs<CSkinButton>(panel_id::kConnection);
  QDeadlineTimer deadline(15000);
  while (!(w.IsConnected() && indicator->GetCheck()) && !deadline.hasExpired()) QTest::qWait(5);
  // The link is asked to empty its queue only if the window is connected.
  return w.IsConnected() && w.link()->WaitUntilSent(5s);
}

void BM_UndoDragToAcknowledgement(benchmark::State& state) {
  SetLocalAddressOverride(kLocal);
  SimulatorOptions simOptions;
  simOptions.address = "127.0.148.2";
  simOptions.port = kPort;
  simOptions.noReports = true;
  Simulator sim(simOptions);
  if (!sim.Start()) return state.SkipWithError("simulator did not start (run in a network namespace)");
  QTemporaryDir dir;
  PanelSettings settings(dir.filePath(QStringLiteral("bench.ini")));
  PanelOptions options;
  options.local = kLocal;
  options.port = kPort;
  auto window = std::make_unique<CPanelDlg>(settings, options, Language::kEnglish);
  CPanelDlg& w = *window;
  AckClock acks;
  // A direct connection runs the slot on the emitting thread. A queued one could not run while
  // WaitBeyond blocks the UI thread.
  QObject::connect(
      &w.bridge(), &LinkBridge::bandAcknowledged, &w, [&acks](const QString&) { acks.Note(); }, Qt::DirectConnection);
  w.show();
  if (!QTest::qWaitForWindowExposed(&w)) return state.SkipWithError("window not shown");
  if (!w.OpenLink(sim.CurrentEndpoint().address) || !WaitConnected(w)) return state.SkipWithError("no link");
  w.SelectPreset(0);
  w.ToggleClearEq();
  w.link()->WaitUntilSent(5s);

  std::vector<double> micros;
  for (auto _ : state) {
    Drag(w.graph(), 3, 40, -25);
    w.link()->WaitUntilSent(2s);
    QCoreApplication::processEvents();
    // Read after the drag has been sent and pending events handled, so acknowledgements counted by
    // then cannot end the wait for Undo.
    const int seen = acks.Count();
    const auto start = std::chrono::steady_clock::now();
    w.Undo();
    if (!acks.WaitBeyond(seen, 2s)) return state.SkipWithError("no acknowledgement");
    const double us = std::chrono::duration<double, std::micro>(acks.last - start).count();
    micros.push_back(us);
    // The benchmark expects seconds: 2500 us is passed as 0.0025.
    state.SetIterationTime(us / 1e6);
    w.link()->WaitUntilSent(2s);  // the pause after the band, before the next drag
  }
  std::sort(micros.begin(), micros.end());
  // With 100 sorted samples this is index 50, the upper of the two middle values.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["max_us"] = micros.back();
  w.OnExit();
}
BENCHMARK(BM_UndoDragToAcknowledgement)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

KM730S_QT_BENCHMARK_MAIN();
