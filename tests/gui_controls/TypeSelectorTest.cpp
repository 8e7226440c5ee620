// The type selector: popup placement, opening and closing, choosing with hot
// tracking, abandonment, the wheel and SetCurSel.
#include <QCursor>
#include <QPointer>
#include <QtTest>
#include <memory>

#include "ControlTestSupport.h"
#include "controls/CPopupList.h"
#include "controls/CTypeSelector.h"

using namespace km730s;
using namespace km730s::test;

namespace {

// Tests a bar that shows the chosen filter type and opens a popup list beneath it. Each test
// builds a Fixture, opens the list with a click on the bar, and then chooses, abandons or turns
// the wheel. The bar and the list each hold an index that must agree again once the list closes,
// however it closes. What a click or key does in the open list depends on where the pointer is, so
// tests also place the real cursor. typeChanged is posted, so it is counted after Drain.
constexpr int kColumn = 2;

// A window holding one selector, configured as the main window does it.
struct Fixture {
  // Has to be declared before selector, because members are built in this order and the selector
  // takes the window as its parent. The window then owns the selector and deletes it, so the raw
  // pointer needs no cleanup.
  QWidget window;
  CTypeSelector* selector;

  // The items are added before SetCurSel so that the index refers to an existing entry. The type
  // argument is the item shown at the start.
  explicit Fixture(int type = 0) : selector(new CTypeSelector(&window)) {
    window.setGeometry(100, 100, 300, 200);
    selector->move(40, 30);
    selector->SetBitmaps(kTypeBarNormal, kTypeBarHover);
    selector->CreatePopup(&window, 1061 + kColumn);
    for (const char* name : {"PARA", "LSHF", "HSHF"}) selector->AddString(name);
    selector->SetCurSel(type);
    window.show();
  }
  CPopupListBox* list() const { return selector->list(); }
  // Rows are 12 pixels high, so item 1 has its centre at y 18.
  QPoint ItemCentre(int index) const { return QPoint(30, index * 12 + 6); }
};

}  // namespace

class TypeSelectorTest : public QObject {
  Q_OBJECT

 private slots:
  void popupSitsUnderTheBar() {
    Fixture f;
    // The popup is placed in screen coordinates, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCOMPARE(f.selector->size(), QSize(64, 14));
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    QVERIFY(f.selector->IsPopupShown());
    const QPoint bar = f.selector->mapToGlobal(QPoint(0, 0));
    // The bar is 14 high, so starting 13 below its top shares one row with it. The height is three
    // rows of 12 plus 1.
    const QRect expected(bar.x(), bar.y() + 13, 64, 37);  // overlaps the bar's bottom row
    QCOMPARE(f.selector->popupRect(), expected);
    QCOMPARE(f.selector->popup()->geometry(), expected);
    QCOMPARE(f.list()->geometry(), QRect(0, 0, 64, 37));
  }

  // The height is the number of items times 12, limited to 100, plus 1. Eight items need 96 and
  // give 97; nine would need 108 and are cut to 101. An empty list takes the full 101 as well.
  void placement_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::newRow("three items") << 3 << 37;
    QTest::newRow("no items") << 0 << 101;
    QTest::newRow("more than fit") << 9 << 101;
    QTest::newRow("eight items") << 8 << 97;
  }
  void placement() {
    QFETCH(int, count);
    QFETCH(int, height);
    const QRect popup = PopupPlacement(QRect(200, 300, 64, 14), 64, count, 12, 100);
    // The top is 300 + 14 - 1 = 313 whatever the number of items.
    QCOMPARE(popup, QRect(200, 313, 64, height));
  }

  // Closing with the bar is not a choice, so nothing may be posted.
  void secondClickOnTheBarCloses() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    QVERIFY(f.selector->IsPopupShown());
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    QVERIFY(!f.selector->IsPopupShown());
    QVERIFY(!f.selector->popup()->isVisible());
    Drain();
    QCOMPARE(posted.count(), 0);
  }

  // With the pointer over the popup a click chooses the item under it.
  void clickChoosesAndPosts_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("PARA") << 0 << "PARA";
    QTest::newRow("LSHF") << 1 << "LSHF";
    QTest::newRow("HSHF") << 2 << "HSHF";
  }
  void clickChoosesAndPosts() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    // Starts on a different item from the one to be chosen, so that the caption has to change.
    Fixture f(index == 0 ? 2 : 0);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    // Moves the real cursor as well as sending the hover, because the list acts on the click
    // according to where the pointer is.
    QCursor::setPos(f.list()->mapToGlobal(f.ItemCentre(index)));
    Hover(f.list(), f.ItemCentre(index));
    QCOMPARE(f.list()->GetCurSel(), index);  // hot tracking
    QTest::mouseClick(f.list(), Qt::LeftButton, Qt::NoModifier, f.ItemCentre(index));
    QVERIFY(!f.selector->IsPopupShown());
    // The popup is closed at once, but the notification is still in the event queue.
    QCOMPARE(posted.count(), 0);
    Drain();
    QCOMPARE(posted.count(), 1);
    // The first argument is the id given to CreatePopup, here 1063, and the second is the chosen
    // index.
    QCOMPARE(posted.at(0).at(0).toInt(), 1061 + kColumn);
    QCOMPARE(posted.at(0).at(1).toInt(), index);
    QCOMPARE(f.selector->text(), caption);
    QCOMPARE(f.selector->GetCurSel(), index);
    QCOMPARE(f.list()->confirmedIndex(), index);
    QVERIFY(f.selector->IsHovering());  // stays lit after the choice
  }

  void hotTrackedItemIsHighlighted() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    Hover(f.list(), f.ItemCentre(1));
    const QImage shown = Grab(f.list());
    // Samples the second pixel row of each item at x 2, to the left of the text: y 13 is in item
    // 1, y 1 in item 0 and y 25 in item 2.
    QCOMPARE(PixelAt(shown, 2, 12 + 1), QColor(13, 133, 138));
    QCOMPARE(PixelAt(shown, 2, 1), QColor(27, 34, 50));
    QCOMPARE(PixelAt(shown, 2, 24 + 1), QColor(27, 34, 50));
    QVERIFY(CountColour(shown, Qt::white) > 0);
  }

  // A key in the open list with the pointer elsewhere closes it and keeps the
  // previous choice.
  void keyWithThePointerOutsideAbandons() {
    Fixture f(1);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The selector's SetCurSel leaves the list's confirmed index alone, so it is set here to agree
    // with the item shown.
    f.list()->SetConfirmedIndex(1);
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    QVERIFY(f.selector->IsPopupShown());
    // (250, 180) is inside the window but clear of the popup, which begins at (40, 43) and is 64
    // by 37.
    QCursor::setPos(f.window.mapToGlobal(QPoint(250, 180)));
    QTest::keyClick(f.list(), Qt::Key_Down);
    QVERIFY(!f.selector->IsPopupShown());
    Drain();
    QCOMPARE(posted.count(), 0);
    QCOMPARE(f.selector->GetCurSel(), 1);
    QCOMPARE(f.selector->text(), QString("LSHF"));
  }

  void keyWithThePointerOverThePopupChooses() {
    Fixture f(1);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    // y 36 is the last row of the 37 pixel popup, just past the third item. The pointer counts as
    // over the popup while no item lies under it, so the result comes from the key: from 1 down to
    // 2.
    QCursor::setPos(f.list()->mapToGlobal(QPoint(30, 36)));
    f.list()->SetCurSel(1);
    QTest::keyClick(f.list(), Qt::Key_Down);
    Drain();
    QCOMPARE(Values(posted), QList<int>{2});
    QCOMPARE(f.selector->text(), QString("HSHF"));
  }

  // Deltas add up until they reach 120 in either direction, and then the selection moves one item.
  // Negative deltas go down the list. A step at either end posts the same index again.
  void wheel_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("posts");
    QTest::addColumn<int>("end");
    QTest::newRow("two half notches make one step") << 0 << QList<int>{-60, -60} << QList<int>{1} << 1;
    QTest::newRow("one half notch waits") << 0 << QList<int>{-60} << QList<int>{} << 0;
    // One event moves at most one item, even when its delta is worth two notches.
    QTest::newRow("a double notch is one step") << 0 << QList<int>{-240} << QList<int>{1} << 1;
    QTest::newRow("last item posts again") << 2 << QList<int>{-120} << QList<int>{2} << 2;
    QTest::newRow("away from the user goes up") << 2 << QList<int>{120, 120} << QList<int>{1, 0} << 0;
    QTest::newRow("first item posts again") << 0 << QList<int>{120} << QList<int>{0} << 0;
    // The running sum is 60, 0, -60, so it never reaches a full notch.
    QTest::newRow("opposite halves cancel") << 1 << QList<int>{60, -60, -60} << QList<int>{} << 1;
  }
  void wheel() {
    QFETCH(int, start);
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, posts);
    QFETCH(int, end);
    Fixture f(start);
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    for (int delta : deltas) Wheel(f.selector, delta);
    Drain();
    QCOMPARE(Values(posted), posts);
    QCOMPARE(f.selector->GetCurSel(), end);
    QCOMPARE(f.selector->text(), f.list()->Text(end));
    // The wheel changes the type without opening the list.
    QVERIFY(!f.selector->IsPopupShown());
  }

  void setCurSelShowsAndPostsNothing() {
    Fixture f;
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    f.selector->SetCurSel(2);
    Drain();
    QCOMPARE(f.selector->text(), QString("HSHF"));
    QCOMPARE(f.selector->GetCurSel(), 2);
    QCOMPARE(posted.count(), 0);
    // The confirmed index records choices made in the list, so setting the selection from code
    // leaves it at 0.
    QCOMPARE(f.list()->confirmedIndex(), 0);
  }

  // After the window shows HSHF, the list opens on HSHF and, left without a
  // choice however it closes, goes back to it: the wheel then steps from HSHF.
  void listKeepsToTheCaptionsItem_data() {
    QTest::addColumn<int>("leaving");
    QTest::newRow("a key with the pointer outside") << 0;
    QTest::newRow("a click on the bar") << 1;
    QTest::newRow("the list losing the focus") << 2;
  }
  void listKeepsToTheCaptionsItem() {
    QFETCH(int, leaving);
    Fixture f(2);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    // The second round shows that the first one left the list on item 2, since it has to open
    // there again.
    for (int round = 0; round < 2; ++round) {
      QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
      QVERIFY(f.selector->IsPopupShown());
      QCOMPARE(f.list()->GetCurSel(), 2);
      Hover(f.list(), f.ItemCentre(0));  // hot tracking, no choice
      QCOMPARE(f.list()->GetCurSel(), 0);
      if (leaving == 0) {
        QCursor::setPos(f.window.mapToGlobal(QPoint(250, 180)));
        QTest::keyClick(f.list(), Qt::Key_Down);
      } else if (leaving == 1) {
        QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
      } else {
        // Sent directly, so the result does not depend on how the window system hands out focus.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(f.list(), &out);
      }
      QVERIFY(!f.selector->IsPopupShown());
      QCOMPARE(f.selector->GetCurSel(), 2);
      QCOMPARE(f.selector->text(), QString("HSHF"));
    }
    Drain();
    QCOMPARE(posted.count(), 0);
    // From item 2, the last, a step down posts 2 again. Had the list stayed on the hovered item 0,
    // it would post 1.
    Wheel(f.selector, -120);
    Drain();
    QCOMPARE(Values(posted), QList<int>{2});
    QCOMPARE(f.selector->text(), QString("HSHF"));
  }

  void barImageFollowsTheHover() {
    Fixture f;
    f.selector->setText(QString());
    const QImage normal = SkinImage(kTypeBarNormal);
    const QImage hover = SkinImage(kTypeBarHover);
    // With no text and no selected item, the bar image can be compared without a caption over it.
    f.list()->SetCurSel(-1);
    // Compares only the right end of the 64 pixel bar, columns 50 to 63.
    QVERIFY(SameRegion(Grab(f.selector), normal, QRect(50, 0, 14, 14)));
    Hover(f.selector, QPoint(30, 7));
    QVERIFY(SameRegion(Grab(f.selector), hover, QRect(50, 0, 14, 14)));
    Leave(f.selector);
    QVERIFY(SameRegion(Grab(f.selector), normal, QRect(50, 0, 14, 14)));
  }

  void quickDoubleClickOpensOnce() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QPoint at(30, 7);
    MouseAt(f.selector, QEvent::MouseButtonPress, at, 5000);
    MouseAt(f.selector, QEvent::MouseButtonRelease, at, 5010);
    // A second press would normally close the list, as secondClickOnTheBarCloses shows. This one
    // follows the first by 50, and the list has to stay open through it and the double click
    // event.
    MouseAt(f.selector, QEvent::MouseButtonPress, at, 5050);
    MouseAt(f.selector, QEvent::MouseButtonDblClick, at, 5050);
    MouseAt(f.selector, QEvent::MouseButtonRelease, at, 5060);
    QVERIFY(f.selector->IsPopupShown());
  }

  // Neither route may work while disabled: the click must not open the list, and a full notch of
  // the wheel must not post.
  void disabledIgnoresClicksAndWheel() {
    Fixture f;
    f.selector->setEnabled(false);
    QSignalSpy posted(f.selector, &CTypeSelector::typeChanged);
    QTest::mouseClick(f.selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    Wheel(f.selector, -120);
    Drain();
    QVERIFY(!f.selector->IsPopupShown());
    QCOMPARE(posted.count(), 0);
  }

  // The open list holds the focus; taking the window down with it must not
  // run the list's focus-out handling against a half-destroyed popup (the
  // sanitizer build reports that as a call on an object of the wrong type).
  void closingTheWindowWithTheListOpen() {
    // Held by pointer so that the test can destroy the window at a chosen moment, with the list
    // still open.
    auto f = std::make_unique<Fixture>();
    QVERIFY(QTest::qWaitForWindowExposed(&f->window));
    QTest::mouseClick(f->selector, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    QVERIFY(f->selector->IsPopupShown());
    // Focus may arrive some time after the popup is shown, so this waits for it. Without focus the
    // list would get no focus-out event during destruction.
    QTRY_VERIFY(f->list()->hasFocus());
    QPointer<CPopupListBox> list = f->list();
    f.reset();
    // QPointer becomes null when its object is deleted, which shows that the popup list goes down
    // with the window.
    QVERIFY(list.isNull());
  }
};

// Supplies main for the class above; the moc include after it provides the meta-object code that
// Q_OBJECT needs.
QTEST_MAIN(TypeSelectorTest)
#include "TypeSelectorTest.moc"
