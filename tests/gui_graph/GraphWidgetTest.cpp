// The response graph driven with real mouse and key events, and what it draws.
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "GraphTestSupport.h"
#include "controls/Skin.h"

using namespace km730s;
using namespace km730s::test;

namespace {

const QRgb kCurve = qRgb(163, 213, 206);
const QRgb kGrid = qRgb(52, 77, 98);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kBackground = qRgb(0, 14, 25);

QRect MarkerSquare(const CResponseGraph& graph, int band) {
  const QPoint c = Centre(graph, band);
  return QRect(c.x() - 9, c.y() - 9, 19, 19);
}

// Counts key presses that get past the graph to its parent.
class KeyCountingParent : public QWidget {
 public:
  // Qt hands a key press that the child ignores on to its parent, so 0 here means the graph
  // accepted them.
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

}  // namespace

// A marker test sets the bands, renders once so that markers exist, and then sends events. Values
// set before that first Render place the markers; later ones reach them through RefreshPoints.
class GraphWidgetTest : public QObject {
  Q_OBJECT

 private slots:
  void markersAreCreatedAtTheFirstPaint() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    graph.pointGain()[3] = 6.0;
    graph.SelectPoint(3);  // before the first paint there is nothing to select
    QVERIFY(graph.Markers().empty());
    Render(graph);
    QCOMPARE(graph.Markers().size(), std::size_t{7});
    // Bands count from 0 and the drawn number from 1. The place follows from 1 kHz and +6 dB in a
    // 600x200 graph: x = 335, y = 190 - 21 * 6 = 64.
    QCOMPARE(Centre(graph, 3), QPoint(335, 64));
    QCOMPARE(graph.Markers()[3].number, std::string("4"));
    QCOMPARE(graph.selectedPoint(), -1);
    // The count only matters at the first paint.
    graph.SetPointCount(3);
    Render(graph);
    QCOMPARE(graph.Markers().size(), std::size_t{7});
  }

  // Without SetUpMainGraph the range is still 0 to 100, so a graph painted before SetYMin and
  // SetYMax would use that scale.
  void rangeBeforeItIsSet() {
    CResponseGraph graph;
    QCOMPARE(graph.YMin(), 0.0);
    QCOMPARE(graph.YMax(), 100.0);
  }

  // Press (k,0), each move (k,1), release (k,0); the owner reads the values of the previous report.
  void dragNotificationOrder() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    graph.pointGain()[3] = 6.0;
    Render(graph);
    // Pressing exactly on the centre leaves no offset, so each later pointer position is also the
    // marker's centre and ValuesFromMarker can give the expected values.
    Press(graph, {335, 64});
    Move(graph, {345, 64});
    Move(graph, {355, 46});
    Release(graph, {355, 46});
    const BandValues atPress = ValuesFromMarker(graph.plotRect(), {335, 64});
    const BandValues atMove1 = ValuesFromMarker(graph.plotRect(), {345, 64});
    const BandValues atMove2 = ValuesFromMarker(graph.plotRect(), {355, 46});
    QCOMPARE(atPress.freq, 989.0);
    QCOMPARE(atPress.gain, 6.0);
    // Each report carries the values of the step before, since the owner is told before the graph
    // derives: the press still shows 1000 Hz, the first move shows 989 from the press, and the
    // release shows the second move.
    const std::vector<Report> expected{{3, 0, 1000.0, 6.0},
                                       {3, 1, atPress.freq, atPress.gain},
                                       {3, 1, atMove1.freq, atMove1.gain},
                                       {3, 0, atMove2.freq, atMove2.gain}};
    QCOMPARE(owner.reports, expected);
    QCOMPARE(graph.pointFreq()[3], atMove2.freq);
    // y = 46 is 144 px above the bottom, 24 dB at 6 px each, so -15 + 24 = 9 dB.
    QCOMPARE(graph.pointGain()[3], 9.0);
    QCOMPARE(graph.selectedPoint(), 3);
    QCOMPARE(graph.window()->focusWidget(), &graph);
  }

  void leavingThePlotEndsTheDrag() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    Render(graph);
    const QPoint start = Centre(graph, 6);  // 10 kHz
    Press(graph, start);
    Move(graph, start - QPoint(60, 0));
    // A move 3 px past the right edge ends the drag with the button still down: the third report
    // has dragging 0 and the marker stays at its last place inside.
    Move(graph, {graph.plotRect().right + 3, start.y()});
    QCOMPARE(owner.reports.size(), std::size_t{3});
    QCOMPARE(owner.reports.back().dragging, 0);
    const QPoint parked = Centre(graph, 6);
    QCOMPARE(parked, start - QPoint(60, 0));
    // Coming back must not pick the marker up again; the count stays at press, move and forced
    // end.
    Move(graph, start);
    Release(graph, start);
    QCOMPARE(owner.reports.size(), std::size_t{3});
    QCOMPARE(Centre(graph, 6), parked);
  }

  void markerStaysInsideThePlot() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    graph.pointFreq()[6] = 20000.0;
    graph.pointGain()[6] = 15.0;
    Render(graph);
    const PlotRect plot = graph.plotRect();
    QCOMPARE(Centre(graph, 6), QPoint(plot.right, plot.top));
    // A click off the centre still hits, as the marker reaches 20 px to each side and 10 up and
    // down. Right and Up would leave the plot, so they change neither place nor values.
    Click(graph, {plot.right - 15, plot.top + 5});
    Key(graph, Qt::Key_Right);
    Key(graph, Qt::Key_Up);
    QCOMPARE(Centre(graph, 6), QPoint(plot.right, plot.top));
    QCOMPARE(graph.pointFreq()[6], 20000.0);
    QCOMPARE(graph.pointGain()[6], 15.0);
    Key(graph, Qt::Key_Left);
    Key(graph, Qt::Key_Down);
    QCOMPARE(Centre(graph, 6), QPoint(plot.right - 1, plot.top + 1));
    // Keys report (k, 0) after deriving, so the owner sees the new values.
    QCOMPARE(owner.reports.back(), (Report{6, 0, graph.pointFreq()[6], graph.pointGain()[6]}));
  }

  void overlappingMarkersPressTheLowerNumber() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    graph.pointFreq()[2] = 2000.0;  // band 3 onto band 5
    Render(graph);
    QCOMPARE(Centre(graph, 2), Centre(graph, 4));
    Press(graph, Centre(graph, 2));
    QCOMPARE(owner.reports.at(0).band, 2);
    QVERIFY(graph.Markers()[2].selected);
    QVERIFY(!graph.Markers()[4].selected);
  }

  void ctrlSelectionMovesBothReportsOne() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    Render(graph);
    const QPoint one = Centre(graph, 1);
    const QPoint five = Centre(graph, 5);
    Click(graph, one);
    owner.reports.clear();
    // Read after the click, which already turned the set frequency into the one its pixel stands
    // for: 250 Hz has become 248.
    const double freqOne = graph.pointFreq()[1];
    Press(graph, five, Qt::ControlModifier);
    Move(graph, five + QPoint(8, 5));
    Release(graph, five + QPoint(8, 5));
    QCOMPARE(Centre(graph, 1), one + QPoint(8, 5));
    QCOMPARE(Centre(graph, 5), five + QPoint(8, 5));
    for (const Report& r : owner.reports) QCOMPARE(r.band, 5);
    QCOMPARE(owner.reports.size(), std::size_t{3});
    // Band 1's marker moved with the other, but only the pressed band derives, so its frequency is
    // unchanged while its marker is not.
    QCOMPARE(graph.pointFreq()[1], freqOne);
  }

  void keysAfterPressOnEmptySpaceDoNothing() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    Render(graph);
    Click(graph, Centre(graph, 3));
    owner.reports.clear();
    // (560, 180) hits no marker: the bands sit at 0 dB, y = 100, and a marker reaches only 10 px
    // down.
    Click(graph, {560, 180});
    QCOMPARE(graph.selectedPoint(), -1);
    const QPoint before = Centre(graph, 3);
    for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) Key(graph, key);
    QCOMPARE(Centre(graph, 3), before);
    QVERIFY(owner.reports.empty());
  }

  void arrowKeysAreConsumed() {
    KeyCountingParent parent;
    auto* graph = new CResponseGraph(&parent);
    Owner owner(*graph);
    SetUpMainGraph(*graph, &owner);
    Render(*graph);
    // Tab would normally move the focus on; here it is accepted like the arrows and the letter, so
    // none reaches the parent, and the lock below does not change that.
    for (int key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_A, Qt::Key_Tab}) QVERIFY(Key(*graph, key));
    graph->SetLocked(true);
    QVERIFY(Key(*graph, Qt::Key_Up));
    QCOMPARE(parent.keys, 0);
  }

  void lockIgnoresPressesAndKeys() {
    QWidget window;
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* graph = new CResponseGraph(&window);
    Owner owner(*graph);
    SetUpMainGraph(*graph, &owner);
    Render(*graph);
    // Selects band 2 before locking, so that the Left key would have a marker to move if the lock
    // let it through.
    Click(*graph, Centre(*graph, 2));
    graph->SetLocked(true);
    // Focus is parked on the sibling, because a press on an unlocked graph takes it; the lock must
    // leave it there.
    other->setFocus();
    const QPoint before = Centre(*graph, 3);
    owner.reports.clear();
    Press(*graph, before);
    Move(*graph, before + QPoint(10, 10));
    Release(*graph, before + QPoint(10, 10));
    Key(*graph, Qt::Key_Left);
    QVERIFY(!graph->Markers()[3].selected);
    QCOMPARE(Centre(*graph, 3), before);
    QVERIFY(owner.reports.empty());
    QCOMPARE(window.focusWidget(), other);
    // Locked markers still follow the bands.
    graph->pointFreq()[3] = 2000.0;
    graph->RefreshPoints();
    QCOMPARE(Centre(*graph, 3), Centre(*graph, 4));
  }

  void refreshPointsMovesByTheLogDistance() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner, 981, 259);
    graph.pointFreq()[0] = 1000.0;
    Render(graph);
    graph.SelectPoint(0);
    const QPoint before = Centre(graph, 0);
    graph.pointFreq()[0] = 2000.0;
    graph.RefreshPoints();
    // The plot is 932 - 49 = 883 px for three decades, so doubling the frequency moves the marker
    // by 883 * 0.3010 / 3 = 88.6 px. Both positions drop their fraction, hence the tolerance of
    // one pixel.
    const double expected = graph.plotRect().Width() * std::log10(2.0) / 3.0;
    QVERIFY(std::abs((Centre(graph, 0).x() - before.x()) - expected) <= 1.0);
    QCOMPARE(Centre(graph, 0).y(), before.y());
    QVERIFY(graph.Markers()[0].selected);
    QCOMPARE(graph.selectedPoint(), 0);
  }

  void selectPointWithoutCurrentIndex() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    Render(graph);
    Click(graph, Centre(graph, 1));
    graph.SelectPoint(4);
    owner.reports.clear();
    const QPoint before = Centre(graph, 4);
    const double freq = graph.pointFreq()[4];
    Key(graph, Qt::Key_Right);
    // The marker moves, but nothing is derived or reported until a marker is pressed.
    QCOMPARE(Centre(graph, 4), before + QPoint(1, 0));
    QVERIFY(!graph.Markers()[1].selected);
    QCOMPARE(graph.pointFreq()[4], freq);
    QVERIFY(owner.reports.empty());
  }

  void noTargetNoReports() {
    CResponseGraph graph;
    Owner owner(graph);
    // The owner's connection exists here as well, so the silence comes from the missing target and
    // not from a missing receiver.
    SetUpMainGraph(graph, nullptr);
    Render(graph);
    Click(graph, Centre(graph, 3));
    QVERIFY(owner.reports.empty());
    QCOMPARE(graph.pointFreq()[3], 989.0);  // the graph's own derivation still runs
  }

  // A flat curve lies on the middle row from the left to the right edge.
  void flatCurveOnTheMiddleRow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("600x200") << QSize(600, 200);
    QTest::newRow("599x199") << QSize(599, 199);
    QTest::newRow("main graph") << QSize(981, 259);
  }
  void flatCurveOnTheMiddleRow() {
    QFETCH(QSize, size);
    CResponseGraph graph;
    SetUpMainGraph(graph, nullptr, size.width(), size.height());
    const QImage image = Render(graph);
    const PlotRect plot = graph.plotRect();
    // Halving drops the fraction too: (10 + 190)/2 = 100, (9 + 190)/2 = 99 and (12 + 247)/2 = 129
    // for the three sizes, and the curve must cover these rows.
    const int row = (plot.top + plot.bottom) / 2;
    const QRect span(plot.left + 2, row, plot.Width() - 4, 1);
    QCOMPARE(CountColour(image, span, kCurve), span.width());
    QCOMPARE(CountColour(image, QRect(plot.right + 2, row, 5, 1), kCurve), 0);
  }

  void valuesBeyondTheRangeOnTheEdges_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("top");
    QTest::newRow("+20 dB on the top edge") << 20.0 << true;
    QTest::newRow("-20 dB on the bottom edge") << -20.0 << false;
  }
  void valuesBeyondTheRangeOnTheEdges() {
    QFETCH(double, value);
    QFETCH(bool, top);
    CResponseGraph graph;
    SetUpMainGraph(graph, nullptr);
    // One series is enough to push the sum out of range, as the other two are cleared. The curve
    // must then run along the edge row and leave the middle row empty.
    for (int i = 0; i < static_cast<int>(kGridSize); ++i) graph.SetSeriesValue(2, i, value);
    const QImage image = Render(graph);
    const PlotRect plot = graph.plotRect();
    const int row = top ? plot.top : plot.bottom;
    const QRect span(plot.left + 2, row, plot.Width() - 4, 1);
    QCOMPARE(CountColour(image, span, kCurve), span.width());
    QCOMPARE(CountColour(image, QRect(plot.left, (plot.top + plot.bottom) / 2, plot.Width(), 1), kCurve), 0);
  }

  void seriesAreSummed() {
    CResponseGraph graph;
    SetUpMainGraph(graph, nullptr);
    for (int i = 0; i < static_cast<int>(kGridSize); ++i) {
      graph.SetSeriesValue(1, i, 3.0);
      graph.SetSeriesValue(2, i, 4.5);
      graph.SetSeriesValue(3, i, -1.5);
    }
    const QImage image = Render(graph);
    const PlotRect plot = graph.plotRect();
    const int row = static_cast<int>(ValueToY(plot, 6.0, -15.0, 15.0));  // 64: rows 63 and 64 are covered
    QCOMPARE(CountColour(image, QRect(plot.left + 2, row, plot.Width() - 4, 1), kCurve), plot.Width() - 4);
  }

  void selectedMarkerIsRed() {
    CResponseGraph graph;
    Owner owner(graph);
    SetUpMainGraph(graph, &owner);
    for (int b = 0; b < 7; ++b) graph.pointGain()[b] = 8.0;  // off the flat curve
    Render(graph);
    Click(graph, Centre(graph, 2));
    QImage image = Render(graph);
    QVERIFY(CountColour(image, MarkerSquare(graph, 2), kRed) > 20);
    QCOMPARE(CountColour(image, MarkerSquare(graph, 3), kRed), 0);
    QVERIFY(CountColour(image, MarkerSquare(graph, 3), kBlack) > 20);
    Click(graph, {560, 180});
    image = Render(graph);
    QCOMPARE(CountColour(image, image.rect(), kRed), 0);
    QVERIFY(CountColour(image, MarkerSquare(graph, 2), kBlack) > 20);
    // Filled white under the number.
    QVERIFY(CountColour(image, MarkerSquare(graph, 2), qRgb(255, 255, 255)) > 50);
  }

  void curveIsDrawnOverMarkers() {
    CResponseGraph graph;
    SetUpMainGraph(graph, nullptr);
    const QImage image = Render(graph);
    const QPoint c = Centre(graph, 3);  // a 0 dB marker on the flat curve
    // Five pixels right of the centre lies within the marker, so its white filling would show here
    // if markers were painted last.
    QCOMPARE(image.pixel(c.x() + 5, (graph.plotRect().top + graph.plotRect().bottom) / 2) & 0xFFFFFF,
             kCurve & 0xFFFFFF);
  }

  void gridIsDrawn() {
    CResponseGraph graph;
    SetUpMainGraph(graph, nullptr);
    for (int s = 1; s <= 3; ++s) graph.ClearSeries(s);
    graph.pointFreq().fill(20000.0);  // markers out of the way at the right edge
    const QImage image = Render(graph);
    const PlotRect plot = graph.plotRect();
    QCOMPARE(image.pixel(2, 2) & 0xFFFFFF, kBackground & 0xFFFFFF);
    // The 1 kHz major line and the left frame, both solid.
    const int x1k = static_cast<int>(FreqToX(plot, 1000.0));
    // Three columns wide, as the line may fall a pixel to either side; 30 hits in 30 rows are what
    // a solid line gives.
    QVERIFY(CountColour(image, QRect(x1k - 1, plot.top + 20, 3, 30), kGrid) >= 30);
    QVERIFY(CountColour(image, QRect(plot.left - 1, plot.top + 20, 3, 30), kGrid) >= 30);
    // The 500 Hz minor line is dotted: some but not all of its pixels.
    const int x500 = static_cast<int>(FreqToX(plot, 500.0));
    const int dots = CountColour(image, QRect(x500, plot.top + 20, 1, 40), kGrid);
    QVERIFY(dots > 5 && dots < 40);
    // The opaque "15(dB)" box hides the frame line under it.
    QCOMPARE(CountColour(image, QRect(plot.left + 1, plot.top - 1, 2, 2), kGrid), 0);
    // Further along the same edge, past the label box, the frame has to show, so the zero above is
    // due to the box and not to a missing line.
    QVERIFY(CountColour(image, QRect(plot.left + 40, plot.top - 1, 10, 2), kGrid) > 0);
  }

  void pictureModeShowsOnlyTheImage() {
    CResponseGraph graph;
    SetUpMainGraph(graph, nullptr);
    for (int i = 0; i < static_cast<int>(kGridSize); ++i) graph.SetSeriesValue(1, i, 3.0);
    graph.SetPicture(kSlotTarnovel);
    // Setting a picture resizes the graph to it, overriding the 600x200 of the set-up. The series
    // value of 3 dB must leave no trace: the render equals the skin picture pixel for pixel, and
    // no markers are created.
    QCOMPARE(graph.size(), SkinSize(kSlotTarnovel));
    const QImage image = Render(graph);
    QCOMPARE(image, SkinPixmap(kSlotTarnovel).toImage().convertToFormat(QImage::Format_RGB32));
    QVERIFY(graph.Markers().empty());
  }

  void pictureClicks() {
    QWidget window;
    auto* graph = new CResponseGraph(&window);
    graph->SetPicture(kSlotCapsule1);
    graph->SetControlId(1019);
    QSignalSpy clicks(graph, &CResponseGraph::clickedId);
    Render(*graph);
    Click(*graph, {10, 10});
    Click(*graph, {50, 40});
    // Both clicks report the id set above, although they land at different places. The keys below,
    // Space included, are accepted but add no click.
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.at(0).at(0).toInt(), 1019);
    QCOMPARE(window.focusWidget(), graph);
    QVERIFY(Key(*graph, Qt::Key_Left));
    QVERIFY(Key(*graph, Qt::Key_Space));
    QCOMPARE(clicks.size(), 2);
  }
};

// Widgets and pixmaps need a full QApplication, which this macro creates before running the slots.
QTEST_MAIN(GraphWidgetTest)
#include "GraphWidgetTest.moc"
