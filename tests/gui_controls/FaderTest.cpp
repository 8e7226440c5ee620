// The fader: pixel/position maths, drags with their clamping and grab
// offset, keys, the two notifications and what is painted.
#include <QtTest>

#include "ControlTestSupport.h"
#include "controls/CFader.h"

using namespace km730s;
using namespace km730s::test;

namespace {

// Drives a fader from bare pixel arithmetic up to painted output. The geometry slots use a
// FaderGeometry on its own, while the others configure a CFader, send it mouse or key events, and
// compare the recorded signals with GetPos. Signals are posted, so a test has to call Drain before
// it counts them. The paint tests grab the widget and compare its pixels with the skin images at
// the place ThumbCentreY gives. The range is 0 to 30 throughout, with 0 at the top of the track.
constexpr int kId = 1006;

// A band gain fader as the main window sets it up.
void ConfigureBand(CFader& fader, int position) {
  fader.SetControlId(kId);
  // QVERIFY leaves the enclosing function with a plain return when it fails, so these two helpers
  // have to stay void.
  QVERIFY(fader.SetChannelBitmaps(kFaderTrackBand, kFaderTrackBand));
  QVERIFY(fader.SetThumbBitmaps(kThumbWhite, kThumbCyan, false, QColor()));
  // The left margin is the x of the thumb's left edge, which is why the paint tests read the band
  // thumb from column 26 onwards.
  fader.SetMargins(26, 0, 0, 0);
  fader.SetRange(0, 30, false);
  // The position comes after the range because SetPos clamps to the range in force.
  fader.SetPos(position);
}

// Differs from the band in its longer track, its left margin of 14 and a thumb whose white pixels
// are keyed out. The transparency test relies on that key.
void ConfigureChannel(CFader& fader, int position) {
  fader.SetControlId(1048);
  QVERIFY(fader.SetChannelBitmaps(kFaderTrackChannel, kFaderTrackChannel));
  QVERIFY(fader.SetThumbBitmaps(kThumbRed, kThumbRed, true, Qt::white));
  fader.SetMargins(14, 0, 0, 0);
  fader.SetRange(0, 30, false);
  fader.SetPos(position);
}

// Column 30 lies within the band thumb, which starts at x 26 and is read 11 pixels wide, so only y
// decides whether a press hits it.
QPoint At(int y) { return QPoint(30, y); }

}  // namespace

// Each private slot is run as a test. A slot ending in _data fills the table for the slot of the
// same name, which then runs once per row.
class FaderTest : public QObject {
  Q_OBJECT

 private slots:
  // The expected y is the thumb's centre: 12 + position * (height - 25) / 30, with the fraction
  // dropped. On the band, 15 gives 12 + 15 * 95 / 30 = 59.5, so 59; on the channel, 12 gives 12 +
  // 12 * 135 / 30 = 66.
  void geometry_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("y");
    QTest::newRow("band top") << 120 << 0 << 12;
    QTest::newRow("band middle") << 120 << 15 << 59;
    QTest::newRow("band bottom") << 120 << 30 << 107;
    QTest::newRow("channel top") << 160 << 0 << 12;
    QTest::newRow("channel 12") << 160 << 12 << 66;
    QTest::newRow("channel bottom") << 160 << 30 << 147;
  }
  void geometry() {
    QFETCH(int, height);
    QFETCH(int, position);
    QFETCH(int, y);
    FaderGeometry geometry;
    geometry.SetRange(0, 30);
    geometry.SetTrackHeight(height);
    geometry.SetThumbHeight(25);
    QCOMPARE(geometry.PositionToY(position), y);
  }

  // The way back is (y - 12) * 30 / 95, also truncated, so a round trip can lose a step: position
  // 15 sits at 59, but 47 * 30 / 95 is 14.8 and yields 14. Pixel 60 is the first that yields 15.
  void pixelToPosition_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("position");
    QTest::newRow("top") << 12 << 0;
    QTest::newRow("centre of 15 truncates to 14") << 59 << 14;
    QTest::newRow("one below") << 60 << 15;
    QTest::newRow("centre of 30") << 107 << 30;
    QTest::newRow("clamped bottom") << 108 << 30;
  }
  void pixelToPosition() {
    QFETCH(int, y);
    QFETCH(int, position);
    FaderGeometry geometry;
    geometry.SetRange(0, 30);
    geometry.SetTrackHeight(120);
    geometry.SetThumbHeight(25);
    QCOMPARE(geometry.YToPosition(y), position);
    // The centre stays 12 pixels from either end of the 120 pixel track, so the limits are 12 and
    // 108. The lower limit is one more than the 107 where position 30 is placed, and both read
    // back as 30.
    QCOMPARE(geometry.ClampY(-50), 12);
    QCOMPARE(geometry.ClampY(500), 108);
  }

  // Neither helper sets a size, so the fader has to take it from the track bitmap.
  void takesTheTrackSize() {
    CFader band;
    ConfigureBand(band, 15);
    QCOMPARE(band.size(), QSize(48, 120));
    CFader channel;
    ConfigureChannel(channel, 30);
    QCOMPARE(channel.size(), QSize(49, 160));
  }

  // Press, moves and release; the moves post while dragging, the release
  // always posts the final position.
  void drag_data() {
    // In each row, path holds the press followed by the moves, and moves holds the positions
    // expected from faderMoved. The thumb starts at 15, centred on 59 and covering 47 to 71.
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("path");  // press y, then move ys
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<int>("end");
    QTest::newRow("click on the centre changes nothing") << 15 << QList<int>{59} << QList<int>{} << 15;
    // 89 is outside the thumb, so the press itself moves it: 77 * 30 / 95 gives 24, and that
    // counts as a move.
    QTest::newRow("press far below jumps there") << 15 << QList<int>{89} << QList<int>{24} << 24;
    QTest::newRow("dragged above the top") << 15 << QList<int>{59, -40} << QList<int>{0} << 0;
    QTest::newRow("dragged below the bottom") << 15 << QList<int>{59, 300} << QList<int>{30} << 30;
    // A move posts even when the position stays the same; 60 reads back as 15.
    QTest::newRow("one pixel, same position") << 15 << QList<int>{59, 60} << QList<int>{15} << 15;
    QTest::newRow("back onto 59 gives 14") << 15 << QList<int>{59, 70, 59} << QList<int>{18, 14} << 14;
    // Pressing at 65 holds the thumb 6 below its centre, so the move to 79 puts the centre at 73,
    // and 61 * 30 / 95 gives 19.
    QTest::newRow("grabbed below the centre") << 15 << QList<int>{65, 79} << QList<int>{19} << 19;
    // Here the offset is -9, so the move to 62 puts the centre at 71 and gives 18.
    QTest::newRow("grabbed above the centre") << 15 << QList<int>{50, 62} << QList<int>{18} << 18;
  }
  void drag() {
    QFETCH(int, start);
    QFETCH(QList<int>, path);
    QFETCH(QList<int>, moves);
    QFETCH(int, end);
    CFader fader;
    ConfigureBand(fader, start);
    QSignalSpy moved(&fader, &CFader::faderMoved);
    QSignalSpy set(&fader, &CFader::faderSet);
    // The press can already change the position and queue a move, so both spies have to be
    // attached before it.
    QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, At(path.front()));
    QVERIFY(fader.IsDragging());
    for (int i = 1; i < path.size(); ++i) QTest::mouseMove(&fader, At(path[i]));
    QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, At(path.back()));
    QCOMPARE(moved.count() + set.count(), 0);  // posted
    Drain();
    QCOMPARE(Values(moved), moves);
    QCOMPARE(Values(set), QList<int>{end});
    // The first signal argument is the control id, which lets one receiver tell several faders
    // apart.
    QCOMPARE(set.at(0).at(0).toInt(), kId);
    QCOMPARE(fader.GetPos(), end);
    QVERIFY(!fader.IsDragging());
  }

  // The 25 pixel thumb centred on 59 covers 47 to 71, so the offset runs from -12 to 12. At 72 the
  // press misses it and the offset is 0, because the thumb centre jumps to the pointer.
  void dragOffsetOnlyWhenTheThumbIsHit_data() {
    QTest::addColumn<int>("pressY");
    QTest::addColumn<int>("offset");
    QTest::newRow("centre") << 59 << 0;
    QTest::newRow("lower edge") << 71 << 12;
    QTest::newRow("upper edge") << 47 << -12;
    QTest::newRow("just below the thumb") << 72 << 0;
  }
  void dragOffsetOnlyWhenTheThumbIsHit() {
    QFETCH(int, pressY);
    QFETCH(int, offset);
    CFader fader;
    ConfigureBand(fader, 15);
    QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, At(pressY));
    QCOMPARE(fader.dragOffset(), offset);
    QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, At(pressY));
  }

  // With a drag in progress y 100 would give position 27; without a press the move must leave 15
  // alone.
  void movesWithoutPressDoNothing() {
    CFader fader;
    ConfigureBand(fader, 15);
    QSignalSpy moved(&fader, &CFader::faderMoved);
    Hover(&fader, At(100));
    Drain();
    QCOMPARE(moved.count(), 0);
    QCOMPARE(fader.GetPos(), 15);
  }

  // A page is 20 positions and an arrow key is one. Results are held within 0 to 30, so page down
  // from 25 ends at 30 and not 45.
  void keys_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("end");
    QTest::newRow("home") << 15 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << 15 << int(Qt::Key_End) << 30;
    QTest::newRow("page down clamps") << 25 << int(Qt::Key_PageDown) << 30;
    QTest::newRow("page up") << 25 << int(Qt::Key_PageUp) << 5;
    QTest::newRow("page up clamps") << 10 << int(Qt::Key_PageUp) << 0;
    QTest::newRow("up") << 15 << int(Qt::Key_Up) << 14;
    QTest::newRow("left") << 15 << int(Qt::Key_Left) << 14;
    QTest::newRow("down") << 15 << int(Qt::Key_Down) << 16;
    QTest::newRow("right") << 15 << int(Qt::Key_Right) << 16;
    QTest::newRow("down at the bottom still posts") << 30 << int(Qt::Key_Down) << 30;
  }
  // A key press reports through faderSet alone, once, since there is no drag whose steps
  // faderMoved could follow.
  void keys() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, end);
    CFader fader;
    ConfigureBand(fader, start);
    QSignalSpy set(&fader, &CFader::faderSet);
    QSignalSpy moved(&fader, &CFader::faderMoved);
    QTest::keyClick(&fader, Qt::Key(key));
    Drain();
    QCOMPARE(Values(set), QList<int>{end});
    QCOMPARE(moved.count(), 0);
    QCOMPARE(fader.GetPos(), end);
  }

  void otherKeysPostNothing() {
    CFader fader;
    ConfigureBand(fader, 15);
    QSignalSpy set(&fader, &CFader::faderSet);
    QTest::keyClick(&fader, Qt::Key_A);
    Drain();
    QCOMPARE(set.count(), 0);
  }

  // Only user input notifies. A program can therefore set the position from a faderSet handler
  // without starting a loop.
  void setPosClampsAndDoesNotNotify() {
    CFader fader;
    ConfigureBand(fader, 15);
    QSignalSpy set(&fader, &CFader::faderSet);
    fader.SetPos(45);
    QCOMPARE(fader.GetPos(), 30);
    fader.SetPos(-3);
    QCOMPARE(fader.GetPos(), 0);
    Drain();
    QCOMPARE(set.count(), 0);
  }

  // The thumb is drawn where the position puts it: white normally, cyan while
  // dragged, the track elsewhere.
  void thumbIsDrawnAtItsPosition_data() {
    QTest::addColumn<int>("position");
    QTest::newRow("top") << 0;
    QTest::newRow("middle") << 15;
    QTest::newRow("bottom") << 30;
  }
  void thumbIsDrawnAtItsPosition() {
    QFETCH(int, position);
    CFader fader;
    ConfigureBand(fader, position);
    // The thumb is 25 rows high, so its first row is 12 above the centre.
    const int top = fader.ThumbCentreY() - 12;
    const QImage thumb = SkinImage(kThumbWhite);
    const QImage shown = Grab(&fader);
    // The top rows of the thumb, clear of the printed number.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 11; ++x) QCOMPARE(shown.pixel(26 + x, top + y), thumb.pixel(x, y));
    // Well away from the thumb the track shows.
    const QImage track = SkinImage(kFaderTrackBand);
    // Picks a row the thumb cannot cover: at position 0 it fills rows 0 to 24, so 110 is free; at
    // 15 and 30 it starts at 47 and 95, so 5 is free.
    const int away = position < 15 ? 110 : 5;
    QCOMPARE(shown.pixel(30, away), track.pixel(30, away));
    // Dragging shows the active thumb.
    QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, At(fader.ThumbCentreY()));
    const QImage cyan = SkinImage(kThumbCyan);
    // The press was on the exact centre, so the thumb has not moved and top is still valid.
    QCOMPARE(Grab(&fader).pixel(26 + 5, top + 2), cyan.pixel(5, 2));
    QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, At(fader.ThumbCentreY()));
    QCOMPARE(Grab(&fader).pixel(26 + 5, top + 2), thumb.pixel(5, 2));
  }

  void thumbNumberIsPrintedInBlack() {
    CFader fader;
    ConfigureBand(fader, 15);
    // The box covers the middle of the thumb, where the number goes. The bitmap may hold black
    // pixels of its own, so the test compares counts before and after instead of expecting none.
    const QRect box(27, fader.ThumbCentreY() - 6, 9, 16);
    const int before = CountColour(Grab(&fader).copy(box), Qt::black);
    fader.SetThumbNumber(3);
    QVERIFY(CountColour(Grab(&fader).copy(box), Qt::black) > before);
    // Number 0 removes the print and brings back the bare thumb.
    fader.SetThumbNumber(0);
    QCOMPARE(CountColour(Grab(&fader).copy(box), Qt::black), before);
  }

  // The channel fader's thumb leaves out its white key: the track shows through.
  void transparentThumbShowsTheTrackThroughItsKey() {
    CFader fader;
    ConfigureChannel(fader, 15);
    const QImage thumb = SkinImage(kThumbRed);
    const QImage track = SkinImage(kFaderTrackChannel);
    const QImage shown = Grab(&fader);
    const int top = fader.ThumbCentreY() - 12;
    int keyed = 0;
    for (int y = 0; y < thumb.height(); ++y) {
      for (int x = 0; x < thumb.width(); ++x) {
        // Track pixels are read at the same widget coordinates as the thumb pixel they replace,
        // because the track is drawn from the widget's origin.
        const QRgb expected = QColor(thumb.pixel(x, y)) == Qt::white ? track.pixel(14 + x, top + y) : thumb.pixel(x, y);
        if (QColor(thumb.pixel(x, y)) == Qt::white) ++keyed;
        QCOMPARE(shown.pixel(14 + x, top + y), expected);
      }
    }
    // Without a single white pixel in the bitmap the loop would pass and prove nothing about the
    // key.
    QVERIFY(keyed > 0);
  }

  void disabledIgnoresInput() {
    CFader fader;
    ConfigureBand(fader, 15);
    fader.setEnabled(false);
    QSignalSpy set(&fader, &CFader::faderSet);
    // On an enabled fader this click would jump to 27 and Home would go to 0.
    QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, At(100));
    QTest::keyClick(&fader, Qt::Key_Home);
    Drain();
    QCOMPARE(set.count(), 0);
    QCOMPARE(fader.GetPos(), 15);
  }

  void repaintsOnlyOnChange() {
    QWidget window;
    auto* fader = new CFader(&window);
    ConfigureBand(*fader, 15);
    window.show();
    // A widget gets paint events only once its window is shown, and the Drain that follows lets
    // the first paints finish before the count is taken.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Drain();
    const int before = fader->paintCount();
    fader->SetPos(15);
    // 40 is clamped to 30, which is the one real change; the calls around it ask for the position
    // already held.
    fader->SetPos(40);
    fader->SetPos(30);
    Drain();
    QCOMPARE(fader->paintCount(), before + 1);
  }
};

// Generates main for this class. The moc file has to be included here because a Q_OBJECT class is
// declared in a source file.
QTEST_MAIN(FaderTest)
#include "FaderTest.moc"
