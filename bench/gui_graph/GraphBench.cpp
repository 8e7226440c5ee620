// Repaint and drag-step cost of the main graph at its window size.
#include <benchmark/benchmark.h>
#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <array>
#include <cstdlib>

#include "eq/BandParams.h"
#include "response/CResponseGraph.h"
#include "response/FilterMath.h"

namespace {

using namespace km730s;

constexpr int kWidth = 981;
constexpr int kHeight = 259;

std::array<BandParams, kBands> Bands() {
  std::array<BandParams, kBands> bands{};
  const int16_t freqs[kBands] = {63, 160, 400, 1000, 2500, 6300, 12000, 1000, 1000, 1000};
  const int16_t gains[kBands] = {24, 9, 20, 12, 27, 6, 21, 15, 15, 15};
  for (int b = 0; b < kBands; ++b) bands[b] = {freqs[b], gains[b], 14, 0, 0, static_cast<uint8_t>(b % 3), 0};
  return bands;
}

// The main window's part of an update: the curve into series 1, markers to the bands.
void ShowBands(CResponseGraph& graph, const std::array<BandParams, kBands>& bands) {
  const Curve curve = SummedResponse(bands.data());
  for (int i = 0; i < static_cast<int>(kGridSize); ++i) graph.SetSeriesValue(1, i, curve[i]);
  for (int b = 0; b < kEditableBands; ++b) {
    graph.pointGain()[b] = GainDb(bands[b]);
    graph.pointFreq()[b] = bands[b].frequency;
  }
}

struct MainGraph {
  CResponseGraph graph;
  QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  std::array<BandParams, kBands> bands = Bands();

  explicit MainGraph(bool withOwner = false) {
    graph.resize(kWidth, kHeight);
    if (withOwner) graph.SetNotifyTarget(&graph);  // before the first paint, as the main window does
    graph.SetPointCount(kEditableBands);
    graph.SetYMin(-15.0);
    graph.SetYMax(15.0);
    for (int i = 0; i < static_cast<int>(kGridSize); ++i) graph.SetXValue(i, FrequencyGrid[i]);
    for (int s = 1; s <= 3; ++s) graph.ClearSeries(s);
    ShowBands(graph, bands);
    Paint();  // the first paint creates the markers
    graph.RefreshPoints();
  }
  // One full paint pass of the widget into an offscreen surface.
  void Paint() { graph.render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); }
};

void BM_Repaint(benchmark::State& state) {
  MainGraph g;
  for (auto _ : state) {
    g.Paint();
    benchmark::DoNotOptimize(g.target.constBits());
  }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);

// The same with each band's own curve drawn under the sum.
void BM_RepaintWithBandCurves(benchmark::State& state) {
  MainGraph g;
  CResponseGraph::BandCurves curves;
  for (int b = 0; b < kEditableBands; ++b) BandResponse(g.bands[b], curves[b]);
  g.graph.SetBandCurves(curves);
  g.graph.SetBandCurvesShown(true);
  for (auto _ : state) {
    g.Paint();
    benchmark::DoNotOptimize(g.target.constBits());
  }
}
BENCHMARK(BM_RepaintWithBandCurves)->Unit(benchmark::kMicrosecond);

// The same through the window system's path: a shown widget painted into its backing store.
void BM_RepaintShown(benchmark::State& state) {
  MainGraph g;
  g.graph.show();
  QApplication::processEvents();
  for (auto _ : state) g.graph.repaint();
}
BENCHMARK(BM_RepaintShown)->Unit(benchmark::kMicrosecond);

// One mouse move of a drag: the graph reports, the owner reads the values back,
// recomputes the curve and repaints, as the main window does.
void BM_DragStep(benchmark::State& state) {
  MainGraph g(true);
  int reports = 0;
  QObject::connect(
      &g.graph, &CResponseGraph::graphNotify, &g.graph,
      [&g, &reports](int band, int) {
        ++reports;
        g.bands[band].gainStep = static_cast<int16_t>(g.graph.pointGain()[band] + 15.0);
        g.bands[band].frequency = static_cast<int16_t>(g.graph.pointFreq()[band]);
        const Curve curve = SummedResponse(g.bands.data());
        for (int i = 0; i < static_cast<int>(kGridSize); ++i) g.graph.SetSeriesValue(1, i, curve[i]);
        g.Paint();
      },
      Qt::DirectConnection);
  const PixelPoint c = g.graph.Markers().at(3).centre;
  auto send = [&g](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(p), QPointF(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&g.graph, &event);
  };
  send(QEvent::MouseButtonPress, {c.x, c.y}, Qt::LeftButton, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    const int dx = (step++ % 40) < 20 ? 1 : -1;  // sweep back and forth inside the plot
    const PixelPoint now = g.graph.Markers().at(3).centre;
    send(QEvent::MouseMove, {now.x + dx, now.y}, Qt::NoButton, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, {c.x, c.y}, Qt::LeftButton, Qt::NoButton);
  if (reports == 0) state.SkipWithError("the drag sent no notification");
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

KM730S_QT_BENCHMARK_MAIN()
