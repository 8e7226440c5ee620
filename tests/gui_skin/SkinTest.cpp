// The skin: every image loads at its size, and where a colour is behaviour
// (meter segments, the lamp, thumbs and the white key) the pixels are checked.
#include <QFile>
#include <QImage>
#include <QtTest>

#include "controls/Skin.h"

using namespace km730s;

namespace {

// Renders skin images by id and pixel ratio and checks their sizes and pixels. Rendered() turns a
// pixmap into ARGB32 so that single pixels can be read, and most pixel tests go through it. Meter
// segments and the thumb's white key are compared exactly; shaded art is judged by thresholds
// through IsCyanish() and Luma(). Tests that sample coordinates depend on the layout of the
// drawings, so moving a lamp, groove or tick means changing the numbers here too.
QImage Rendered(int id, qreal ratio = 1.0) {
  return SkinPixmap(id, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Green and blue must exceed 150, with red more than 60 below green. (0, 200, 220) passes; white
// fails because 255 + 60 is not below 255, so brightness alone is not enough.
bool IsCyanish(QColor c) { return c.green() > 150 && c.blue() > 150 && c.red() + 60 < c.green(); }
// Weighted brightness from 0 to 255 in integer arithmetic; the weights add up to 100. The green
// segment (0, 165, 55) gives (9735 + 605) / 100 = 103.
int Luma(QColor c) { return (c.red() * 30 + c.green() * 59 + c.blue() * 11) / 100; }

// Thumb centre row of a fader track for a position (0 at the top, 30 at the
// bottom): the thumb is 25 high and travels height - 25.
int ThumbCentre(int position, int height) { return 12 + position * (height - 25) / 30; }

}  // namespace

// QtTest pairs a slot with its data by the _data suffix, so the two names have to change together.
class SkinTest : public QObject {
  Q_OBJECT

 private slots:
  void everyImageLoadsAtItsSize_data();
  void everyImageLoadsAtItsSize();
  void unknownIdsGiveNothing();
  void resourcesAreLinked();
  void segmentsAreOneExactColour_data();
  void segmentsAreOneExactColour();
  void lampIsCyanOnlyWhenLit();
  void thumbColours_data();
  void thumbColours();
  void redThumbKeepsAPureWhiteKeyWithoutFringe();
  void faderTicksSitWhereTheThumbLands_data();
  void faderTicksSitWhereTheThumbLands();
  void meterScaleLinesUpWithTheSegments();
  void repeatedLookupsShareOneRendering();
  void iconHasSeveralSizes();
};

void SkinTest::everyImageLoadsAtItsSize_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QSize>("size");
  // A new skin image needs an entry here. The groups hold 32 ids, and the count check at the end
  // fails if SkinIds() has a different number; the test itself checks that each id is in
  // SkinIds().
  const QList<QPair<QList<int>, QSize>> groups = {
      {{kIconApp}, {256, 256}},
      {{kValueBarBoth, kValueBarLeft, kValueBarRight, kValueBarIdle, kValueBarDisabled}, {64, 14}},
      {{kTypeBarNormal, kTypeBarHover}, {64, 14}},
      {{kFaderTrackChannel}, {49, 160}},
      {{kFaderTrackBand}, {48, 120}},
      {{kThumbWhite, kThumbCyan, kThumbRed}, {11, 25}},
      {{kMainBackground}, {1000, 580}},
      {{kMeterScale}, {39, 160}},
      {{kSegmentBlack, kSegmentGreen, kSegmentRed, kSegmentYellow}, {11, 4}},
      {{kButtonUnlit, kButtonLit}, {82, 23}},
      {{kSearchBackground}, {700, 460}},
      {{160, 161, 162, 163, 164, 165, 166, kSlotTarnovel, kSlotFavorite1, kSlotFavorite2}, {64, 64}},
  };
  int count = 0;
  for (const auto& [ids, size] : groups) {
    for (int id : ids) {
      QTest::addRow("%d", id) << id << size;
      ++count;
    }
  }
  QCOMPARE(count, int(SkinIds().size()));
}

void SkinTest::everyImageLoadsAtItsSize() {
  QFETCH(int, id);
  QFETCH(QSize, size);
  QVERIFY(std::find(SkinIds().begin(), SkinIds().end(), id) != SkinIds().end());
  QCOMPARE(SkinSize(id), size);
  // A ratio of 1.5 exercises rounding: a 49 wide track becomes 73.5, rounded to 74 pixels, and 74
  // / 1.5 = 49.3 rounds back to the logical 49.
  for (const qreal ratio : {1.0, 2.0, 1.5}) {
    const QPixmap pixmap = SkinPixmap(id, ratio);
    QVERIFY2(!pixmap.isNull(), qPrintable(QStringLiteral("ratio %1").arg(ratio)));
    QCOMPARE(pixmap.size(), QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QCOMPARE((pixmap.deviceIndependentSize().toSize()), size);
  }
  // Every image is opaque art (white counts as a colour for the keyed thumb).
  const QImage image = Rendered(id);
  // Counts pixels that are not fully opaque, partly transparent ones included.
  int transparent = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 255) ++transparent;
  if (id == kIconApp)
    QVERIFY(transparent > 0);  // rounded corners
  else
    QCOMPARE(transparent, 0);
}

void SkinTest::unknownIdsGiveNothing() {
  // Includes negative, zero and far-off ids as well as gaps between used ones. isValid() accepts a
  // 0 by 0 size, so an unknown id has to give a negative one, as a default QSize does.
  for (const int id : {0, -1, 129, 130, 149, 154, 155, 158, 170, 1000}) {
    QVERIFY(SkinPixmap(id).isNull());
    QVERIFY(!SkinSize(id).isValid());
  }
  // A nonsense ratio still draws at the logical size.
  QCOMPARE(SkinPixmap(kButtonLit, 0.0).size(), QSize(82, 23));
  QCOMPARE(SkinPixmap(kButtonLit, -3.0).size(), QSize(82, 23));
  // NaN compares false with everything, so a plain test for ratio <= 0 would let it through.
  QCOMPARE(SkinPixmap(kButtonLit, qQNaN()).size(), QSize(82, 23));
}

void SkinTest::resourcesAreLinked() {
  SkinPixmap(kButtonUnlit);  // the first lookup makes sure they are registered
  // Looks for the resource file itself, such as 160.svg for id 160, so that an absent file is
  // reported by its id and not as a drawing fault.
  for (const int id : SkinIds())
    QVERIFY2(QFile::exists(QStringLiteral(":/skin/%1.svg").arg(id)), qPrintable(QString::number(id)));
}

void SkinTest::segmentsAreOneExactColour_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<qreal>("ratio");
  for (const qreal ratio : {1.0, 2.0}) {
    // The int() casts match the column type: QtTest takes the type from the streamed value and
    // rejects a row whose type differs.
    QTest::addRow("black@%g", ratio) << int(kSegmentBlack) << QColor(0, 0, 0) << ratio;
    QTest::addRow("green@%g", ratio) << int(kSegmentGreen) << QColor(0, 165, 55) << ratio;
    QTest::addRow("red@%g", ratio) << int(kSegmentRed) << QColor(174, 0, 0) << ratio;
    QTest::addRow("yellow@%g", ratio) << int(kSegmentYellow) << QColor(220, 210, 0) << ratio;
  }
}

void SkinTest::segmentsAreOneExactColour() {
  QFETCH(int, id);
  QFETCH(QColor, colour);
  QFETCH(qreal, ratio);
  const QImage image = Rendered(id, ratio);
  QCOMPARE(image.size(), QSize(qRound(11 * ratio), qRound(4 * ratio)));
  // Exact equality on each pixel, edges included, so antialiasing against a border would fail.
  // QColor built from a pixel value drops alpha; opacity is covered by everyImageLoadsAtItsSize.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) QCOMPARE(QColor(image.pixel(x, y)), colour);
}

void SkinTest::lampIsCyanOnlyWhenLit() {
  // The lamp sits at the left end, centred on (10, 11.5).
  for (const qreal ratio : {1.0, 2.0}) {
    const QPoint centre(qRound(10 * ratio), qRound(11 * ratio));
    const QColor lit = Rendered(kButtonLit, ratio).pixelColor(centre);
    const QColor unlit = Rendered(kButtonUnlit, ratio).pixelColor(centre);
    QVERIFY2(IsCyanish(lit), qPrintable(lit.name()));
    QVERIFY2(!IsCyanish(unlit), qPrintable(unlit.name()));
    // Not being cyan is too weak by itself, since a bright white lamp would pass; the unlit lamp
    // also has to be dark.
    QVERIFY(Luma(unlit) < 80);
    // Away from the lamp the two bars are the same.
    const QPoint caption(qRound(50 * ratio), qRound(11 * ratio));
    QCOMPARE(Rendered(kButtonLit, ratio).pixelColor(caption), Rendered(kButtonUnlit, ratio).pixelColor(caption));
  }
}

void SkinTest::thumbColours_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("hue");
  QTest::newRow("white") << int(kThumbWhite) << "white";
  QTest::newRow("cyan") << int(kThumbCyan) << "cyan";
  QTest::newRow("red") << int(kThumbRed) << "red";
}

void SkinTest::thumbColours() {
  QFETCH(int, id);
  QFETCH(QString, hue);
  const QImage image = Rendered(id);
  // The body around the number box, above and below the centre line.
  for (const QPoint p : {QPoint(5, 8), QPoint(5, 16), QPoint(3, 18)}) {
    const QColor c = image.pixelColor(p);
    if (hue == "white") QVERIFY2(c.red() > 225 && c.green() > 225 && c.blue() > 225, qPrintable(c.name()));
    if (hue == "cyan") QVERIFY2(IsCyanish(c), qPrintable(c.name()));
    if (hue == "red") QVERIFY2(c.red() > 130 && c.green() < 70 && c.blue() < 70, qPrintable(c.name()));
  }
}

void SkinTest::redThumbKeepsAPureWhiteKeyWithoutFringe() {
  // At fractional ratios the edges fall between pixels (11 * 1.5 = 16.5), which is where blending
  // with the key would appear.
  for (const qreal ratio : {1.0, 2.0, 1.5, 1.25}) {
    const QImage image = Rendered(kThumbRed, ratio);
    const int w = image.width(), h = image.height();
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
      QCOMPARE(image.pixel(corner), qRgb(255, 255, 255));
    int key = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Only exact white belongs to the key. Anything else must be clearly red or dark: a blend
        // such as (220, 160, 160) fails the limit of 150.
        if (c == Qt::white) {
          ++key;
          continue;
        }
        // A pixel blended with the white key would survive the mask as a pale fringe.
        QVERIFY2(c.green() < 150 && c.blue() < 150,
                 qPrintable(QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(c.name())));
      }
    }
    // Bounds the key area from both sides. At ratio 1 the image is 11 by 25, so between 50 and 90
    // pixels may be white: enough for the two side columns, too few for white to spread into the
    // body.
    QVERIFY(key >= 2 * h);  // at least the side columns
    QVERIFY(key < w * h / 3);
  }
}

void SkinTest::faderTicksSitWhereTheThumbLands_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<int>("tickColumn");  // 7 px right of the groove centre
  // The sums give columns 38 and 26. The test subtracts 7 again to reach the groove centre, at 31
  // and 19.
  QTest::newRow("band") << int(kFaderTrackBand) << 26 + 5 + 7;
  QTest::newRow("channel") << int(kFaderTrackChannel) << 14 + 5 + 7;
}

void SkinTest::faderTicksSitWhereTheThumbLands() {
  QFETCH(int, id);
  QFETCH(int, tickColumn);
  const QImage image = Rendered(id);
  // All 31 positions count, both ends included. Integer division makes the spacing uneven: on the
  // 160 high track positions 0, 1 and 2 land on rows 12, 16 and 21.
  for (int p = 0; p <= 30; ++p) {
    const int y = ThumbCentre(p, image.height());
    const QString where = QStringLiteral("position %1 row %2").arg(p).arg(y);
    QVERIFY2(Luma(image.pixelColor(tickColumn, y)) > 70, qPrintable(where));
    // The next row must be dark, so a tick that is too thick or drawn one row low is caught.
    QVERIFY2(Luma(image.pixelColor(tickColumn, y + 1)) < 50, qPrintable(where));
    // Every fifth tick is longer and still visible four pixels further right; the others must have
    // ended by there.
    if (p % 5 == 0)
      QVERIFY2(Luma(image.pixelColor(tickColumn + 4, y)) > 70, qPrintable(where));  // major
    else
      QVERIFY2(Luma(image.pixelColor(tickColumn + 4, y)) < 50, qPrintable(where));
  }
  // The groove under the thumb's centre column is dark over the whole travel.
  for (int y = ThumbCentre(0, image.height()); y <= ThumbCentre(30, image.height()); ++y)
    QVERIFY(Luma(image.pixelColor(tickColumn - 7, y)) < 20);
}

void SkinTest::meterScaleLinesUpWithTheSegments() {
  const QImage image = Rendered(kMeterScale);
  for (int i = 0; i < 30; ++i) {
    // Segments are 4 high on a pitch of 5, starting at row 5: segment 0 covers rows 5 to 8 and
    // segment 29 rows 150 to 153. The gap row between two segments is not checked.
    for (int row = 5 + 5 * i; row < 9 + 5 * i; ++row)
      QVERIFY(Luma(image.pixelColor(9, row)) < 30);       // the segments' well
    QVERIFY(Luma(image.pixelColor(19, 6 + 5 * i)) > 40);  // segment mark
  }
  // One bright tick per five segments, on rows 4, 29 and so on down to 154.
  for (int k = 0; k < 7; ++k) QVERIFY(Luma(image.pixelColor(22, 4 + 25 * k)) > 150);  // bright ticks
  // A row between two ticks, dark in the same column, so a continuous bright stripe would not
  // pass.
  QVERIFY(Luma(image.pixelColor(22, 9)) < 60);
}

void SkinTest::repeatedLookupsShareOneRendering() {
  // Copies of one pixmap share a cache key, while two separate renderings get different keys, so
  // equality shows that the second lookup drew nothing new. A different ratio must have its own
  // entry.
  QCOMPARE(SkinPixmap(kMainBackground).cacheKey(), SkinPixmap(kMainBackground).cacheKey());
  QVERIFY(SkinPixmap(kMainBackground, 2.0).cacheKey() != SkinPixmap(kMainBackground).cacheKey());
}

void SkinTest::iconHasSeveralSizes() {
  const QIcon icon = SkinIcon(kIconApp);
  QVERIFY(!icon.isNull());
  QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
  QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
  QVERIFY(SkinIcon(12345).isNull());
}

QTEST_MAIN(SkinTest)
#include "SkinTest.moc"
