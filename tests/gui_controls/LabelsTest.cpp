// The caption label and the link label: texts, backgrounds, colours, the
// visited state and the failure report.
#include <QtTest>

#include "ControlTestSupport.h"
#include "controls/CLinkLabel.h"
#include "controls/CTipLabel.h"

using namespace km730s;
using namespace km730s::test;

// Exercises two labels, one that shows a caption over a bitmap, a fill or its parent, and one that
// acts as a hyperlink. The link tests replace the opener with a lambda, so a click launches
// nothing and the lambda's result decides between the visited state and an error report. That
// report goes through errorBox, a static hook shared by all links, which is why it is reset before
// each test. Hover, click and leave are sent in sequence, since the link's colour and underline
// depend on the pointer as well as on the visited state.
class LabelsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before every test function and data row. A hook left by
  // failedOpenReportsAndStaysUnvisited would hold a reference to a local list that no longer
  // exists.
  void init() { CLinkLabel::errorBox = nullptr; }

  // The label is never resized here, so its size has to come from the bitmap. The whole grab
  // equals the image, so nothing else may be drawn over it.
  void tipLabelTakesTheScaleBitmapSize() {
    CTipLabel scale;
    scale.SetTransparent(false);
    scale.SetBitmap(kMeterScale);
    QCOMPARE(scale.size(), QSize(39, 160));
    QCOMPARE(Grab(&scale), SkinImage(kMeterScale));
  }

  void tipLabelText() {
    CTipLabel readout;
    readout.resize(100, 20);
    readout.SetText("Gain -30 dB");
    QCOMPARE(readout.text(), QString("Gain -30 dB"));
    readout.SetText(QString("Gain %1 dB").arg(-12));
    QCOMPARE(readout.text(), QString("Gain -12 dB"));
  }

  // Transparent labels show the window behind them; opaque ones their fill.
  void tipLabelBackground_data() {
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("corner");
    QTest::newRow("transparent") << true << QColor(0, 40, 90);
    QTest::newRow("opaque") << false << QColor(128, 64, 0);
  }
  void tipLabelBackground() {
    QFETCH(bool, transparent);
    QFETCH(QColor, corner);
    QWidget window;
    window.resize(200, 100);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 40, 90));
    // The window's own colour is what a transparent label has to let through, so it differs from
    // the label's opaque fill.
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* label = new CTipLabel(&window);
    label->setGeometry(20, 20, 120, 24);
    label->SetTransparent(transparent);
    label->SetText("FC(Hz)");
    // Grabs the window and cuts out the label, because the label grabbed alone would not have the
    // window painted behind it.
    const QImage shown = Grab(&window).copy(label->geometry());
    // Pixel (1, 1) is close to the corner, away from the text, so it shows the background alone.
    QCOMPARE(PixelAt(shown, 1, 1), corner);
    QVERIFY(CountColour(shown, Qt::white) > 0);  // white text on top
  }

  // Either setter is enough by itself: SetURL also gives the label a tooltip and a width, and
  // SetText makes the text the target.
  void linkTargetTextAndTooltip() {
    CLinkLabel link;
    link.SetURL("http://127.0.0.1/km730s");
    QCOMPARE(link.url(), QString("http://127.0.0.1/km730s"));
    QCOMPARE(link.toolTip(), QString("http://127.0.0.1/km730s"));
    QVERIFY(link.width() > 0);
    CLinkLabel fromText;
    fromText.SetText("127.0.0.1/site");
    QCOMPARE(fromText.url(), QString("127.0.0.1/site"));
  }

  void linkColours() {
    CLinkLabel link;
    link.SetText("127.0.0.1/site");
    // Returning true reports success, which is what turns the link visited on the click below.
    link.SetOpener([](const QString&) { return true; });
    QCOMPARE(link.TextColour(), QColor(0, 0, 238));
    QVERIFY(CountColour(Grab(&link), QColor(0, 0, 238)) > 0);
    QVERIFY(!link.IsUnderlined());
    Hover(&link, QPoint(3, 3));
    QCOMPARE(link.TextColour(), QColor(255, 0, 0));
    QVERIFY(link.IsUnderlined());
    QVERIFY(CountColour(Grab(&link), QColor(255, 0, 0)) > 0);
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(link.IsVisited());
    // The click ends the hover colour although the pointer has not left; another move is needed to
    // turn the link red again.
    QCOMPARE(link.TextColour(), QColor(85, 26, 139));
    QVERIFY(CountColour(Grab(&link), QColor(85, 26, 139)) > 0);
    Hover(&link, QPoint(3, 3));
    QCOMPARE(link.TextColour(), QColor(255, 0, 0));  // red again under the pointer
    Leave(&link);
    QCOMPARE(link.TextColour(), QColor(85, 26, 139));
  }

  // The mode is -1 to underline only under the pointer, 0 for no underline and 1 for a permanent
  // one.
  void underlineModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("away");
    QTest::addColumn<bool>("over");
    QTest::newRow("while over") << -1 << false << true;
    QTest::newRow("never") << 0 << false << false;
    QTest::newRow("always") << 1 << true << true;
  }
  void underlineModes() {
    QFETCH(int, mode);
    QFETCH(bool, away);
    QFETCH(bool, over);
    CLinkLabel link;
    link.SetText("127.0.0.1/site");
    link.SetUnderline(mode);
    QCOMPARE(link.IsUnderlined(), away);
    Hover(&link, QPoint(3, 3));
    QCOMPARE(link.IsUnderlined(), over);
    Leave(&link);
    // Checked again after leaving, so that hovering leaves no lasting effect on the underline.
    QCOMPARE(link.IsUnderlined(), away);
  }

  void openedTargetIsTheUrl() {
    CLinkLabel link;
    link.SetText("127.0.0.1/site");
    // Set after the text and different from it, so the click shows that an explicit URL wins over
    // the one taken from the text.
    link.SetURL("http://127.0.0.1/site");
    QString opened;
    link.SetOpener([&](const QString& target) {
      opened = target;
      return true;
    });
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(opened, QString("http://127.0.0.1/site"));
  }

  void failedOpenReportsAndStaysUnvisited() {
    CLinkLabel link;
    link.SetURL("http://127.0.0.1/site");
    link.SetOpener([](const QString&) { return false; });
    QStringList boxes;
    CLinkLabel::errorBox = [&](const QString& text) { boxes << text; };
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The opener returns only success or failure, so every failure from it carries this one text.
    QCOMPARE(boxes, QStringList{"Unable to open hyperlink:\n\nThere is no application associated\n"
                                "with the given filename extension."});
    QVERIFY(!link.IsVisited());
    QCOMPARE(link.TextColour(), QColor(0, 0, 238));
  }

  // Codes without a text of their own fall back to a message that contains the number, as 99 does.
  // The trailing space in the text for 26 belongs to the expected string.
  void errorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("0") << 0 << "The operating system is out\nof memory or resources.";
    QTest::newRow("26") << 26 << "A sharing violation occurred. ";
    QTest::newRow("32") << 32 << "The specified dynamic-link library was not found.";
    QTest::newRow("unknown") << 99 << "Unknown Error (99) occurred.";
  }
  void errorTexts() {
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(CLinkLabel::ErrorText(code), "Unable to open hyperlink:\n\n" + reason);
  }
};

QTEST_MAIN(LabelsTest)
#include "LabelsTest.moc"
