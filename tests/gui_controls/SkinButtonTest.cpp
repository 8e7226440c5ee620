// The skinned button and meter segment: the image for every state, what
// repaints, the disabled look and the click.
#include <QtTest>
#include <thread>

#include "ControlTestSupport.h"
#include "controls/CSkinButton.h"

using namespace km730s;
using namespace km730s::test;

namespace {

// Tests a button that picks one of several skin images from its check, hover and press state, and
// that also serves as a meter segment. SetBitmaps takes three images for check 0 and then three
// for check 1, each group starting with the idle one, followed by those for hover and press. The
// toggle set changes only with the check state, the push set only with the pointer. Most tests put
// the button into a state and compare CurrentImage or a grab with the expected skin image; the
// rest count paints, signals and caption pixels.
void ConfigureToggle(CSkinButton& button) {
  button.SetBitmaps(kButtonUnlit, kButtonUnlit, kButtonUnlit, kButtonLit, kButtonLit, kButtonLit);
}
// Both groups are the same, so the check state makes no difference: idle is unlit, and hovered or
// pressed is lit.
void ConfigurePush(CSkinButton& button) {
  button.SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
}

// Near the middle of the 82 by 23 button, so events sent here land on it.
const QPoint kInside(40, 11);

}  // namespace

class SkinButtonTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows 0 to 4 are red, 5 to 9 yellow and 10 to 29 green. The table takes both sides of each
  // change of colour, 4 and 5, then 9 and 10.
  void meterSegmentColours_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("lit");
    const QColor red(174, 0, 0), yellow(220, 210, 0), green(0, 165, 55);
    QTest::newRow("row 0") << 0 << red;
    QTest::newRow("row 3") << 3 << red;
    QTest::newRow("row 4") << 4 << red;
    QTest::newRow("row 5") << 5 << yellow;
    QTest::newRow("row 7") << 7 << yellow;
    QTest::newRow("row 9") << 9 << yellow;
    QTest::newRow("row 10") << 10 << green;
    QTest::newRow("row 20") << 20 << green;
    QTest::newRow("row 29") << 29 << green;
  }
  void meterSegmentColours() {
    QFETCH(int, row);
    QFETCH(QColor, lit);
    CSkinButton segment;
    const int on = MeterSegmentOnImage(row);
    // The lit image is given for all three checked states, which is what keeps the colour under
    // the pointer.
    segment.SetBitmaps(kSegmentBlack, kSegmentBlack, kSegmentBlack, on, on, on);
    QCOMPARE(segment.size(), QSize(11, 4));
    segment.SetCheck(1);
    QImage shown = Grab(&segment);
    // The segment is 11 by 4, so a count of 44 means that every pixel has the colour.
    QCOMPARE(CountColour(shown, lit), 11 * 4);
    segment.SetCheck(0);
    shown = Grab(&segment);
    QCOMPARE(CountColour(shown, Qt::black), 11 * 4);
    // Hovering a lit segment keeps its colour.
    segment.SetCheck(1);
    Hover(&segment, QPoint(5, 2));
    QCOMPARE(CountColour(Grab(&segment), lit), 11 * 4);
  }

  // Which image each state shows, for both button styles.
  void imageForState_data() {
    QTest::addColumn<bool>("push");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("press");
    QTest::addColumn<int>("image");
    QTest::newRow("toggle off") << false << 0 << false << false << int(kButtonUnlit);
    QTest::newRow("toggle off hovered") << false << 0 << true << false << int(kButtonUnlit);
    // A press alone does not check the button, so a toggle that is off stays unlit while held
    // down.
    QTest::newRow("toggle off pressed") << false << 0 << true << true << int(kButtonUnlit);
    QTest::newRow("toggle on") << false << 1 << false << false << int(kButtonLit);
    QTest::newRow("toggle on hovered") << false << 1 << true << false << int(kButtonLit);
    QTest::newRow("push idle") << true << 0 << false << false << int(kButtonUnlit);
    QTest::newRow("push hovered") << true << 0 << true << false << int(kButtonLit);
    QTest::newRow("push pressed") << true << 0 << true << true << int(kButtonLit);
  }
  void imageForState() {
    QFETCH(bool, push);
    QFETCH(int, check);
    QFETCH(bool, hover);
    QFETCH(bool, press);
    QFETCH(int, image);
    CSkinButton button;
    push ? ConfigurePush(button) : ConfigureToggle(button);
    QCOMPARE(button.size(), QSize(82, 23));
    button.SetCheck(check);
    // Rows that press also hover first, as a real pointer would.
    if (hover) Hover(&button, kInside);
    if (press) QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QCOMPARE(button.CurrentImage(), image);
    // CurrentImage is only the button's choice; the grab confirms that this image is what gets
    // painted.
    QCOMPARE(Grab(&button), SkinImage(image));
    if (press) QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, kInside);
  }

  void pushStyleGoesDarkWhenThePointerLeaves() {
    CSkinButton button;
    ConfigurePush(button);
    Hover(&button, kInside);
    QCOMPARE(Grab(&button), SkinImage(kButtonLit));
    Leave(&button);
    QCOMPARE(Grab(&button), SkinImage(kButtonUnlit));
  }

  // A 0 among the checked images stands for the unchecked image of the same state: checked and
  // idle gives the unlit one, checked and hovered the lit one.
  void onImagesDefaultToTheOffOnes() {
    CSkinButton button;
    button.SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, 0, 0, 0);
    button.SetCheck(1);
    QCOMPARE(button.CurrentImage(), int(kButtonUnlit));
    Hover(&button, kInside);
    QCOMPARE(button.CurrentImage(), int(kButtonLit));
  }

  // A disabled ClearEQ shows the image of its check state and its caption in
  // the palette's highlight colour.
  void disabledClearEq_data() {
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("image");
    QTest::newRow("off") << 0 << int(kButtonUnlit);
    QTest::newRow("on") << 1 << int(kButtonLit);
  }
  void disabledClearEq() {
    QFETCH(int, check);
    QFETCH(int, image);
    CSkinButton button;
    ConfigureToggle(button);
    button.SetDisabledBitmaps(kButtonUnlit, kButtonLit);
    button.SetCheck(check);
    QPalette palette = button.palette();
    const QColor highlight(0, 200, 100);
    // The caption colour comes from the Light role, not from QPalette::Highlight. Setting the role
    // without a colour group covers the disabled group too.
    palette.setColor(QPalette::Light, highlight);
    button.setPalette(palette);
    button.setEnabled(false);
    QCOMPARE(button.CurrentImage(), image);
    QCOMPARE(Grab(&button), SkinImage(image));  // no caption yet
    button.setText("ClearEQ");
    const QImage shown = Grab(&button);
    QVERIFY(CountColour(shown, highlight) > 0);
    // The number of white pixels has to match the bare image, so no part of the caption is drawn
    // in the enabled colour.
    QCOMPARE(CountColour(shown, Qt::white), CountColour(SkinImage(image), Qt::white));
    Hover(&button, kInside);
    QCOMPARE(button.CurrentImage(), image);
  }

  void enabledCaptionIsWhite() {
    CSkinButton button;
    ConfigureToggle(button);
    // The image may contain white already, so the caption has to add to this count.
    const int bare = CountColour(Grab(&button), Qt::white);
    button.setText("FBK");
    QVERIFY(CountColour(Grab(&button), Qt::white) > bare);
  }

  void setCheckRepaintsOnlyOnChange() {
    QWidget window;
    auto* button = new CSkinButton(&window);
    ConfigureToggle(*button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets the paints caused by showing the window finish, so that they are not counted below.
    Drain();
    const int before = button->paintCount();
    // The button starts unchecked, so this asks for the state it already has and must not paint.
    button->SetCheck(0);
    Drain();
    QCOMPARE(button->paintCount(), before);
    button->SetCheck(1);
    Drain();
    QCOMPARE(button->paintCount(), before + 1);
    button->SetCheck(1);
    Drain();
    QCOMPARE(button->paintCount(), before + 1);
    QCOMPARE(button->GetCheck(), 1);
  }

  // One click gives both Qt's clicked and clickedId, whose argument is the id set by SetControlId.
  void clickReportsTheControlId() {
    CSkinButton button;
    ConfigurePush(button);
    button.SetControlId(1143);
    QSignalSpy ids(&button, &CSkinButton::clickedId);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, kInside);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ids.count(), 1);
    QCOMPARE(ids.at(0).at(0).toInt(), 1143);
    QCOMPARE(button.GetCheck(), 0);  // a click does not toggle: the parent does
  }

  void setCheckFromAnotherThread() {
    CSkinButton button;
    ConfigureToggle(button);
    std::thread other([&button] { button.SetCheck(1); });
    // The thread has to be joined before its object is destroyed. It also means that anything
    // SetCheck posts is already queued when Drain runs.
    other.join();
    Drain();
    QCOMPARE(button.GetCheck(), 1);
  }
};

QTEST_MAIN(SkinButtonTest)
#include "SkinButtonTest.moc"
