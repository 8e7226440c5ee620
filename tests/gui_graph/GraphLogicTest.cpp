// The chart's arithmetic, axis rules and drag protocol, without a widget.
#include <QTest>
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "response/GraphDragTool.h"
#include "response/GraphGrid.h"
#include "response/GraphMapping.h"

using namespace km730s;

// Lets PlotRect travel inside a QVariant, which the typed test columns and QFETCH use. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(km730s::PlotRect)

namespace {

// The same rectangle PlotRectFor gives for 600x200: 540 px over three decades make 180 px per
// decade, and 180 px over 30 dB make 6 px per dB. The expected positions below follow from these
// two scales.
const PlotRect kPlot{30, 10, 570, 190};

// Records what the tool asks of its graph, in order.
struct RecordingSink : GraphDragTool::Sink {
  enum Kind { kOwner, kDerive, kSelected, kRepaint };
  std::vector<std::tuple<Kind, int, int>> calls;
  void NotifyOwner(int band, int dragging) override { calls.emplace_back(kOwner, band, dragging); }
  void DeriveValues(int band) override { calls.emplace_back(kDerive, band, 0); }
  void SetSelectedPoint(int band) override { calls.emplace_back(kSelected, band, 0); }
  void Repaint() override { calls.emplace_back(kRepaint, 0, 0); }
};

using Call = std::tuple<RecordingSink::Kind, int, int>;

// The index in the list becomes the band number, and kPlot becomes each marker's limits whatever
// plot the tool is given later.
std::vector<GraphMarker> MarkersAt(const std::vector<PixelPoint>& centres) {
  std::vector<GraphMarker> markers;
  for (std::size_t b = 0; b < centres.size(); ++b) {
    markers.push_back(GraphMarker::Create(static_cast<int>(b), centres[b], kPlot));
  }
  return markers;
}

}  // namespace

class GraphLogicTest : public QObject {
  Q_OBJECT

 private slots:
  // The margins are a twentieth of each side with the fraction dropped: 981/20 gives 49 and 259/20
  // gives 12, so the right edge is 981 - 49 = 932 and the bottom 259 - 12 = 247. Below 20 px the
  // margin is 0 and the plot fills the widget.
  void plotRect_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<PlotRect>("expected");
    QTest::newRow("600x200") << 600 << 200 << PlotRect{30, 10, 570, 190};
    QTest::newRow("599x199") << 599 << 199 << PlotRect{29, 9, 570, 190};
    QTest::newRow("main graph 981x259") << 981 << 259 << PlotRect{49, 12, 932, 247};
    QTest::newRow("tiny 19x19") << 19 << 19 << PlotRect{0, 0, 19, 19};
  }
  void plotRect() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(PlotRect, expected);
    QCOMPARE(PlotRectFor(w, h), expected);
  }

  // Positions drop the fraction. For 1 kHz, log10(1000/20) = 1.699 decades times 180 is 305.8,
  // plus the left edge 30 gives 335. For +6 dB the point lies 21 dB above the bottom, 126 px, so y
  // is 190 - 126 = 64.
  void markerPosition_data() {
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("1 kHz +6 dB") << 6.0 << 1000.0 << 335 << 64;
    QTest::newRow("20 Hz 0 dB on the left edge") << 0.0 << 20.0 << 30 << 100;
    QTest::newRow("20 kHz -15 dB bottom right") << -15.0 << 20000.0 << 570 << 190;
    QTest::newRow("+15 dB on the top edge") << 15.0 << 200.0 << 210 << 10;
    QTest::newRow("-6 dB truncates toward zero") << -6.5 << 1000.0 << 335 << 139;
  }
  void markerPosition() {
    QFETCH(double, gain);
    QFETCH(double, freq);
    QFETCH(int, x);
    QFETCH(int, y);
    QCOMPARE(MarkerPosition(kPlot, gain, freq), (PixelPoint{x, y}));
  }

  // The way back is coarser, because a pixel stands for a range of values: x = 335 is 305/180
  // decades above 20 Hz, 989.6, kept as 989 and not the 1000 that went in. y = 65 gives 125/6 - 15
  // = 5.833, rounded to 5.83. Points outside the plot take the value of the nearest edge.
  void valuesFromMarker_data() {
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("freq");
    QTest::newRow("(335,64) quantizes 1 kHz") << 335 << 64 << 6.0 << 989.0;
    QTest::newRow("rounded to two decimals") << 335 << 65 << 5.83 << 989.0;
    QTest::newRow("left of the plot is 20 Hz") << 5 << 100 << 0.0 << 20.0;
    QTest::newRow("right of the plot is 20 kHz") << 600 << 100 << 0.0 << 20000.0;
    QTest::newRow("above the plot is +15 dB") << 300 << 0 << 15.0 << 632.0;
    QTest::newRow("below the plot is -15 dB") << 300 << 199 << -15.0 << 632.0;
  }
  void valuesFromMarker() {
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(double, gain);
    QFETCH(double, freq);
    const BandValues values = ValuesFromMarker(kPlot, {cx, cy});
    QCOMPARE(values.gain, gain);
    QCOMPARE(values.freq, freq);
  }

  // Curve heights stay doubles, unlike marker positions, and values past the range stop at the
  // edge: 20 dB lands on y = 10 just as 15 dB would.
  void curveValueClampsToEdges() {
    QCOMPARE(ValueToY(kPlot, 0.0, -15.0, 15.0), 100.0);
    QCOMPARE(ValueToY(kPlot, 20.0, -15.0, 15.0), 10.0);
    QCOMPARE(ValueToY(kPlot, -20.0, -15.0, 15.0), 190.0);
    QCOMPARE(FreqToX(kPlot, 20000.0), 570.0);
  }

  void frequencyLines() {
    std::vector<double> majors, minors, subdivisions;
    std::vector<std::string> labels;
    for (const FreqLine& line : FrequencyLines()) {
      auto& list = line.kind == FreqLineKind::kMajor   ? majors
                   : line.kind == FreqLineKind::kMinor ? minors
                                                       : subdivisions;
      list.push_back(line.freq);
      if (!line.label.empty()) labels.push_back(line.label);
    }
    QCOMPARE(majors, (std::vector<double>{100, 1000, 10000, 20000}));
    QCOMPARE(labels, (std::vector<std::string>{"100", "1k", "10k", "20k"}));
    // The minor lines are sorted first, so only their set is checked, while the order of majors
    // and labels counts. 100, 1000 and 10000 are absent here because they are major lines.
    std::sort(minors.begin(), minors.end());
    QCOMPARE(minors, (std::vector<double>{30,  40,  50,  60,   70,   80,   90,   200,  300,  400,  500, 600,
                                          700, 800, 900, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
    QCOMPARE(subdivisions, (std::vector<double>{150, 1500, 15000}));
  }

  // The range is cut into ten equal steps labelled from the first step upwards, 3 dB each for -15
  // to 15 and 10 each for 0 to 100. The last label stays -15 in both rows, so it does not follow
  // the range.
  void dbLabels_data() {
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("main range") << -15.0 << 15.0
                                << QStringList{"-12", "-9", "-6", "-3", "0", "3", "6", "9", "12", "15(dB)", "-15"};
    QTest::newRow("before the range is set")
        << 0.0 << 100.0 << QStringList{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100(dB)", "-15"};
  }
  void dbLabels() {
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    QFETCH(QStringList, expected);
    QStringList opaque;
    for (const GridItem& item : BuildGrid(kPlot, yMin, yMax)) {
      if (item.hasLabel && item.label.opaque) opaque << QString::fromStdString(item.label.text);
    }
    QCOMPARE(opaque, expected);
  }

  void gridGeometry() {
    const std::vector<GridItem> items = BuildGrid(kPlot, -15.0, 15.0);
    // dB line k = 1 at trunc(190 - 18) with its label 25 left and 8 up.
    const auto first = std::find_if(items.begin(), items.end(), [](const GridItem& i) { return i.hasLabel; });
    QVERIFY(first != items.end());
    QCOMPARE(first->line.from, (PixelPoint{30, 172}));
    QCOMPARE(first->label.topLeft, (PixelPoint{5, 164}));
    // Frequency labels are transparent, 5 px above the bottom at their line.
    std::vector<std::pair<std::string, PixelPoint>> freqLabels;
    for (const GridItem& item : items) {
      if (item.hasLabel && !item.label.opaque) freqLabels.emplace_back(item.label.text, item.label.topLeft);
    }
    QCOMPARE(freqLabels.size(), std::size_t{4});
    // 100 Hz lies 0.699 decades above 20 Hz: 125.8 px from the left edge, so x is 155 after
    // dropping the fraction. The height is 190 - 5 = 185 for the labels checked here.
    QCOMPARE(freqLabels[0], (std::pair<std::string, PixelPoint>{"100", {155, 185}}));
    QCOMPARE(freqLabels[1], (std::pair<std::string, PixelPoint>{"1k", {335, 185}}));
    QCOMPARE(freqLabels[3], (std::pair<std::string, PixelPoint>{"20k", {570, 185}}));
    // The top frame and the "15(dB)" label come after the dB grid, so the opaque box hides the frame under it.
    const auto top =
        std::find_if(items.begin(), items.end(), [](const GridItem& i) { return i.label.text == "15(dB)"; });
    QVERIFY(top != items.end());
    QCOMPARE(top->label.topLeft, (PixelPoint{5, 2}));
    // The item directly before the label has to be the top frame starting at the corner (30, 10);
    // drawn the other way round, the line would cross the text box.
    QCOMPARE(std::prev(top)->line.from, (PixelPoint{30, 10}));
  }

  // Press (k,0), moves (k,1), release (k,0); the owner always hears before the derivation.
  void dragSequence() {
    auto markers = MarkersAt({{100, 100}, {300, 100}});
    RecordingSink sink;
    GraphDragTool tool(markers, kPlot, true, sink);
    // The press lands 5 px right of and 2 px below the centre of marker 1, and the drag keeps that
    // offset: releasing at (320, 90) leaves the centre at (315, 88).
    tool.Press({305, 102}, false);
    tool.Move({315, 102});
    tool.Move({320, 90});
    tool.Release({320, 90});
    const std::vector<Call> expected{
        {RecordingSink::kOwner, 1, 0},  {RecordingSink::kDerive, 1, 0}, {RecordingSink::kSelected, 1, 0},
        {RecordingSink::kOwner, 1, 1},  {RecordingSink::kDerive, 1, 0}, {RecordingSink::kOwner, 1, 1},
        {RecordingSink::kDerive, 1, 0}, {RecordingSink::kOwner, 1, 0},  {RecordingSink::kDerive, 1, 0}};
    QCOMPARE(sink.calls, expected);
    QCOMPARE(markers[1].centre, (PixelPoint{315, 88}));
    QCOMPARE(markers[0].centre, (PixelPoint{100, 100}));
    QVERIFY(!tool.ButtonDown());
  }

  void withoutTargetOnlyDerives() {
    auto markers = MarkersAt({{100, 100}});
    RecordingSink sink;
    GraphDragTool tool(markers, kPlot, false, sink);
    tool.Press({100, 100}, false);
    tool.Move({110, 100});
    tool.Release({110, 100});
    QVERIFY(std::none_of(sink.calls.begin(), sink.calls.end(),
                         [](const Call& c) { return std::get<0>(c) == RecordingSink::kOwner; }));
    QCOMPARE(std::count_if(sink.calls.begin(), sink.calls.end(),
                           [](const Call& c) { return std::get<0>(c) == RecordingSink::kDerive; }),
             3);
  }

  void pressOnEmptySpaceDeselects() {
    auto markers = MarkersAt({{100, 100}, {300, 100}});
    RecordingSink sink;
    GraphDragTool tool(markers, kPlot, true, sink);
    tool.Press({300, 100}, false);
    tool.Release({300, 100});
    sink.calls.clear();
    // The press itself is silent. The selection of -1 and the repaint are seen only after the move
    // and release that follow.
    tool.Press({500, 150}, false);
    QVERIFY(sink.calls.empty());
    QVERIFY(!markers[1].selected);
    QCOMPARE(tool.CurrentIndex(), -1);
    tool.Move({510, 150});
    tool.Release({510, 150});
    QCOMPARE(sink.calls, (std::vector<Call>{{RecordingSink::kSelected, -1, 0}, {RecordingSink::kRepaint, 0, 0}}));
    QCOMPARE(tool.Nudge(1, 0), -1);
    QCOMPARE(markers[1].centre, (PixelPoint{300, 100}));
  }

  // The marker at (100, 100) is hit for x from 80 to 119 and y from 90 to 109: left and top edges
  // count, right and bottom do not.
  void hitRectangle_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("hit");
    QTest::newRow("left edge inside") << 80 << 100 << true;
    QTest::newRow("right edge outside") << 120 << 100 << false;
    QTest::newRow("top edge inside") << 100 << 90 << true;
    QTest::newRow("bottom edge outside") << 100 << 110 << false;
    QTest::newRow("corner inside") << 119 << 109 << true;
  }
  void hitRectangle() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, hit);
    QCOMPARE(GraphMarker::Create(0, {100, 100}, kPlot).Hit({x, y}), hit);
  }

  void overlappingMarkersHitTheLowerNumber() {
    auto markers = MarkersAt({{100, 100}, {300, 100}, {300, 100}});
    RecordingSink sink;
    GraphDragTool tool(markers, kPlot, true, sink);
    tool.Press({300, 100}, false);
    QCOMPARE(tool.CurrentIndex(), 1);
    QVERIFY(markers[1].selected);
    QVERIFY(!markers[2].selected);
  }

  void ctrlToggles() {
    auto markers = MarkersAt({{100, 100}, {300, 100}});
    RecordingSink sink;
    GraphDragTool tool(markers, kPlot, true, sink);
    tool.Press({100, 100}, false);
    tool.Release({100, 100});
    // Ctrl adds marker 1 without dropping marker 0, and the latest hit becomes the current index.
    tool.Press({300, 100}, true);
    QVERIFY(markers[0].selected && markers[1].selected);
    QCOMPARE(tool.CurrentIndex(), 1);
    tool.Release({300, 100});
    // Ctrl on empty space changes nothing; on a selected marker it unselects and counts as no hit.
    tool.Press({500, 150}, true);
    tool.Release({500, 150});
    QVERIFY(markers[0].selected && markers[1].selected);
    sink.calls.clear();
    tool.Press({300, 100}, true);
    QVERIFY(!markers[1].selected && markers[0].selected);
    QCOMPARE(tool.CurrentIndex(), -1);
    QVERIFY(!tool.MarkerHit());
    QVERIFY(sink.calls.empty());
  }

  // A move that would carry a marker out of the plot is not made, by mouse or by key.
  void limits() {
    auto markers = MarkersAt({{560, 100}, {300, 100}});
    RecordingSink sink;
    GraphDragTool tool(markers, kPlot, true, sink);
    tool.Press({550, 100}, false);  // 10 px left of the centre
    tool.Move({570, 100});          // would put the centre at 580
    QCOMPARE(markers[0].centre, (PixelPoint{560, 100}));
    tool.Release({570, 100});
    // Nudges go one pixel at a time, so 10 of these 20 count before the right edge at 570, and 90
    // of the 200 below before the bottom at 190; the rest change nothing.
    for (int i = 0; i < 20; ++i) tool.Nudge(1, 0);
    QCOMPARE(markers[0].centre, (PixelPoint{570, 100}));
    for (int i = 0; i < 200; ++i) tool.Nudge(0, 1);
    QCOMPARE(markers[0].centre, (PixelPoint{570, 190}));
  }

  void movesAreClampedToThePlot() {
    auto markers = MarkersAt({{300, 100}});
    RecordingSink sink;
    const PlotRect toolPlot{30, 10, 400, 190};  // narrower than the markers' limits
    GraphDragTool tool(markers, toolPlot, true, sink);
    tool.Press({300, 100}, false);
    // The target is held to the tool's plot, so x = 500 becomes 400 although the marker's own
    // limits would allow 500. In limits() it is the marker's own limit that would be passed, and
    // that move is dropped whole instead.
    tool.Move({500, 100});
    QCOMPARE(markers[0].centre, (PixelPoint{400, 100}));
  }
};

QTEST_GUILESS_MAIN(GraphLogicTest)
#include "GraphLogicTest.moc"
