// The value button: zones, arrows and their limits, the held-arrow sequences,
// wheel, keys, texts, the value dialog and what is painted.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <thread>

#include "ControlTestSupport.h"
#include "controls/CValueButton.h"
#include "controls/CValueDlg.h"

using namespace km730s;
using namespace km730s::test;

namespace {

// Handed to SetControlId in Configure and expected back as the first argument of the posted
// valueChanged calls, which pressByColumn checks.
constexpr int kId = 1003;

struct Config {
  int kind;
  int minimum;
  int maximum;
};

// The test rows write the kinds as plain numbers: 4 is frequency, 7 is Q, 10 is gain and 0 is no
// kind. Any other number falls to the default, whose range is 0 to 0, so a mistyped kind in a row
// yields a button without a kind rather than an error here.
Config ConfigFor(int kind) {
  switch (kind) {
    case kKindFrequency:
      return {kKindFrequency, 20, 20000};
    case kKindGain:
      // Gain is held as a step from 0 to 30, shown as the step minus 15: step 0 reads -15.0, step
      // 15 reads 0.0 and step 30 reads 15.0.
      return {kKindGain, 0, 30};
    case kKindQ:
      // Q is held in tenths, so 2 to 200 covers 0.2 to 20.0 and the value 23 reads 2.3.
      return {kKindQ, 2, 200};
    default:
      return {kKindNone, 0, 0};
  }
}

// Configured as the main window does it.
void Configure(CValueButton& button, int kind, int value) {
  const Config config = ConfigFor(kind);
  button.SetControlId(kId);
  button.SetBitmaps(kValueBarIdle, kValueBarLeft, kValueBarBoth, kValueBarRight);
  button.SetRange(config.minimum, config.maximum);
  button.SetKind(config.kind);
  button.SetValue(value);
  button.SetDisabledBitmap(kValueBarDisabled);
}

// The bar is 14 pixels high, so y = 7 keeps the pointer at mid-height and lets a test vary the
// column alone.
QPoint Column(int x) { return QPoint(x, 7); }

}  // namespace

// Each test builds its own button, configures it, sends it real or simulated input, and then
// compares the value, the posted valueChanged calls or the grabbed image. Changes made by the user
// reach the signal through the event queue, so a test has to call Drain before it reads the spy.
// The dialog is steered by two static hooks on CValueDlg: answer plays the user and prompt catches
// the refusal message. Timer slots are mostly called directly, which keeps the held-arrow
// sequences independent of real time.
class ValueButtonTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and each data row. The hooks are static, while the
  // lambdas put into them capture locals of a test by reference, so a hook left over from an
  // earlier test would refer to variables that no longer exist.
  void init() {
    CValueDlg::answer = nullptr;
    CValueDlg::prompt = nullptr;
  }

  // Configure never sets a size, so the 64 by 14 pixels must come from the button's own setup.
  void takesTheBarSize() {
    CValueButton button;
    Configure(button, kKindFrequency, 1000);
    QCOMPARE(button.size(), QSize(64, 14));
  }

  // The rows sit on both sides of each border: columns 0 to 10 are the left arrow, 11 to 51 the
  // middle, 52 to 63 the right arrow. Column 64 is the first one past the 64 pixel bar.
  void zoneOfEveryColumn_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("zone");
    QTest::newRow("left edge") << 0 << int(kZoneLeft);
    QTest::newRow("left end") << 10 << int(kZoneLeft);
    QTest::newRow("middle start") << 11 << int(kZoneMiddle);
    QTest::newRow("middle end") << 51 << int(kZoneMiddle);
    QTest::newRow("right start") << 52 << int(kZoneRight);
    QTest::newRow("right edge") << 63 << int(kZoneRight);
    QTest::newRow("outside") << 64 << int(kZoneNone);
  }
  void zoneOfEveryColumn() {
    QFETCH(int, x);
    QFETCH(int, zone);
    CValueButton button;
    Configure(button, kKindFrequency, 1000);
    Hover(&button, Column(x));
    QCOMPARE(int(button.zoneState()), zone);
  }

  // A press steps by one on an arrow, opens the dialog on the middle, and
  // changes nothing at a limit; every change is posted, after the handler.
  void pressByColumn_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QList<int>>("posts");
    QTest::newRow("left arrow") << 4 << 1000 << 0 << 999 << 0 << QList<int>{999};
    QTest::newRow("left arrow end") << 4 << 1000 << 10 << 999 << 0 << QList<int>{999};
    QTest::newRow("middle start") << 4 << 1000 << 11 << 1000 << 1 << QList<int>{};
    QTest::newRow("middle end") << 4 << 1000 << 51 << 1000 << 1 << QList<int>{};
    QTest::newRow("right arrow") << 4 << 1000 << 52 << 1001 << 0 << QList<int>{1001};
    QTest::newRow("right edge") << 4 << 1000 << 63 << 1001 << 0 << QList<int>{1001};
    // A press that cannot move the value posts nothing. The wheel and the keys differ here: they
    // post the limit again, as wheel_data and keys_data expect.
    QTest::newRow("left at minimum") << 4 << 20 << 2 << 20 << 0 << QList<int>{};
    QTest::newRow("right at minimum") << 4 << 20 << 60 << 21 << 0 << QList<int>{21};
    QTest::newRow("right at maximum") << 4 << 20000 << 60 << 20000 << 0 << QList<int>{};
    QTest::newRow("gain down") << 10 << 15 << 2 << 14 << 0 << QList<int>{14};
    QTest::newRow("Q at minimum") << 7 << 2 << 2 << 2 << 0 << QList<int>{};
    QTest::newRow("no kind") << 0 << 5 << 60 << 5 << 0 << QList<int>{};
  }
  void pressByColumn() {
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(int, x);
    QFETCH(int, expected);
    QFETCH(int, dialogs);
    QFETCH(QList<int>, posts);
    int opened = 0;
    // Counts the openings and answers as Cancel, so a press on the middle must leave the value at
    // 1000 and post nothing.
    CValueDlg::answer = [&](const QString&) -> std::optional<QString> {
      ++opened;
      return std::nullopt;
    };
    CValueButton button;
    Configure(button, kind, value);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    // No hover comes first, so the button has to find the zone from the position of the press
    // itself.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, Column(x));
    QCOMPARE(spy.count(), 0);  // posted, not sent
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, Column(x));
    Drain();
    QCOMPARE(button.GetValue(), expected);
    QCOMPARE(opened, kind == 0 ? 0 : dialogs);
    QCOMPARE(Values(spy), posts);
    for (const QList<QVariant>& call : spy) QCOMPARE(call.at(0).toInt(), kId);
  }

  // Held arrows: the press steps once, then each repeat tick steps again.
  void heldArrowSequence_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("head");
    QTest::addColumn<QList<int>>("tail");
    // Going down, the press takes 1 off and the ticks then follow a grid whose neighbours lie
    // about 6 percent apart at these values: 999, 956, 897, 842, 790. The 200 ticks are more than
    // enough to reach the minimum of 20.
    QTest::newRow("frequency down") << 4 << 1000 << 3 << 200 << QList<int>{999, 956, 897, 842, 790}
                                    << QList<int>{47, 37, 28, 20};
    // Going up, tick n adds n: the press gives 1001, then +1, +2, +3 and +4 give 1002, 1004, 1007
    // and 1011.
    QTest::newRow("frequency up") << 4 << 1000 << 60 << 4 << QList<int>{1001, 1002, 1004, 1007, 1011}
                                  << QList<int>{1004, 1007, 1011};
    // After 19997 the next tick would add 4 and reach 20001, which is cut to 20000. The tail ends
    // in 19997, 20000 although ticks remain, so ticks at the limit must post nothing; repeated
    // posts would make it 20000, 20000.
    QTest::newRow("frequency up to the maximum")
        << 4 << 19990 << 60 << 10 << QList<int>{19991, 19992, 19994} << QList<int>{19997, 20000};
    // The start value lies one above the maximum, which SetValue allows because it does not clamp.
    // The press brings it to 20000, and the single tick moves to the next lower grid value, 18772.
    QTest::newRow("grid below 20 kHz") << 4 << 20001 << 3 << 1 << QList<int>{20000, 18772} << QList<int>{18772};
    // Gain does not accelerate: each tick takes one step until 0, and the ticks after that are
    // silent.
    QTest::newRow("gain down") << 10 << 3 << 3 << 10 << QList<int>{2, 1, 0} << QList<int>{1, 0};
    QTest::newRow("Q up") << 7 << 197 << 60 << 10 << QList<int>{198, 199, 200} << QList<int>{200};
  }
  void heldArrowSequence() {
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(int, x);
    QFETCH(int, ticks);
    QFETCH(QList<int>, head);
    QFETCH(QList<int>, tail);
    CValueButton button;
    Configure(button, kind, value);
    button.SetRange(ConfigFor(kind).minimum, ConfigFor(kind).maximum);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    Hover(&button, Column(x));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, Column(x));
    // Calling the slot directly stands for the hover timer firing while the arrow is held. It must
    // follow the press, because the press is what arms the repeat.
    button.OnHover();
    QVERIFY(button.IsRepeating());
    for (int i = 0; i < ticks; ++i) button.OnRepeatTimer();
    Drain();
    const QList<int> posted = Values(spy);
    // Protects the slices below. No row has a tail longer than its head, so this check also keeps
    // the start index of the tail from going negative.
    QVERIFY2(posted.size() >= head.size(), qPrintable(QString::number(posted.size())));
    QCOMPARE(posted.mid(0, head.size()), head);
    QCOMPARE(posted.mid(posted.size() - tail.size()), tail);
    QCOMPARE(button.GetValue(), tail.back());
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, Column(x));
    QVERIFY(!button.IsRepeating());
  }

  // The press arms the repeat; the real hover timer then starts it.
  void repeatStartsAfterThePointerRests() {
    CValueButton button;
    Configure(button, kKindGain, 15);
    Hover(&button, Column(60));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, Column(60));
    // The only held-arrow test that waits for real time; the generous limit is there for slow
    // machines, and the wait ends as soon as the repeat runs.
    QTRY_VERIFY_WITH_TIMEOUT(button.IsRepeating(), 10000);
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, Column(60));
    QVERIFY(!button.IsRepeating());
  }

  void repeatPausesOffTheArrowAndResumes() {
    CValueButton button;
    Configure(button, kKindFrequency, 1000);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    Hover(&button, Column(60));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, Column(60));
    button.OnHover();
    button.OnRepeatTimer();  // 1002
    QTest::mouseMove(&button, Column(30));
    button.OnRepeatTimer();  // middle: nothing
    Leave(&button);          // pressed: counts as the middle
    QCOMPARE(int(button.zoneState()), int(kZoneMiddle));
    button.OnRepeatTimer();
    QTest::mouseMove(&button, Column(60));
    // The next step is 2, as if the two ticks off the arrow had not happened: a pause neither
    // stops the repeat nor advances the acceleration.
    button.OnRepeatTimer();  // 1002 + 2
    Drain();
    QCOMPARE(Values(spy), (QList<int>{1001, 1002, 1004}));
    // A new press starts the acceleration again.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, Column(60));
    // The press takes 1004 to 1005 and the first tick adds 1, giving 1006. Had the acceleration
    // carried on from before, the tick would have added 3.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, Column(60));
    button.OnHover();
    button.OnRepeatTimer();
    Drain();
    QCOMPARE(button.GetValue(), 1006);
  }

  // One physical double click arrives as five events. Only the first press may step, so 1000
  // becomes 1001; counting the second press or the double-click event as well would give 1002 or
  // more.
  void quickDoubleClickStepsOnce() {
    CValueButton button;
    Configure(button, kKindFrequency, 1000);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    const QPoint at = Column(60);
    MouseAt(&button, QEvent::MouseButtonPress, at, 1000);
    MouseAt(&button, QEvent::MouseButtonRelease, at, 1020);
    MouseAt(&button, QEvent::MouseButtonPress, at, 1080);  // Qt 6 sends this before the double click
    MouseAt(&button, QEvent::MouseButtonDblClick, at, 1080);
    MouseAt(&button, QEvent::MouseButtonRelease, at, 1100);
    Drain();
    QCOMPARE(button.GetValue(), 1001);
    QCOMPARE(Values(spy), QList<int>{1001});
  }

  // A notch is a delta of 120. Each event is judged alone: 240 and -360 still make a single step,
  // and a delta of 60 is dropped without being saved for the next event.
  void wheel_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("posts");
    QTest::newRow("one notch up") << 1000 << QList<int>{120} << QList<int>{1001};
    QTest::newRow("two notches step once") << 1000 << QList<int>{240} << QList<int>{1001};
    QTest::newRow("half notch does nothing") << 1000 << QList<int>{60} << QList<int>{};
    QTest::newRow("half notches do not add up") << 1000 << QList<int>{60, 60} << QList<int>{};
    QTest::newRow("one notch down") << 1000 << QList<int>{-120} << QList<int>{999};
    QTest::newRow("at the maximum posts again") << 20000 << QList<int>{120} << QList<int>{20000};
    QTest::newRow("at the minimum posts again") << 20 << QList<int>{-360} << QList<int>{20};
  }
  void wheel() {
    QFETCH(int, value);
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, posts);
    CValueButton button;
    Configure(button, kKindFrequency, value);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    for (int delta : deltas) Wheel(&button, delta);
    Drain();
    QCOMPARE(Values(spy), posts);
  }

  void keys_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("posts");
    QTest::newRow("up") << 10 << 15 << int(Qt::Key_Up) << QList<int>{16};
    QTest::newRow("right") << 10 << 15 << int(Qt::Key_Right) << QList<int>{16};
    QTest::newRow("left") << 10 << 15 << int(Qt::Key_Left) << QList<int>{14};
    QTest::newRow("down") << 7 << 23 << int(Qt::Key_Down) << QList<int>{22};
    QTest::newRow("right at maximum posts it") << 10 << 30 << int(Qt::Key_Right) << QList<int>{30};
    QTest::newRow("down at minimum posts it") << 4 << 20 << int(Qt::Key_Down) << QList<int>{20};
    QTest::newRow("other key") << 10 << 15 << int(Qt::Key_A) << QList<int>{};
    QTest::newRow("no kind") << 0 << 15 << int(Qt::Key_Up) << QList<int>{};
    // Starts at 40, above the gain maximum of 30, so the step up to 41 is cut to 30. Keys
    // therefore repair a value that SetValue let through out of range.
    QTest::newRow("unclamped value is clamped") << 10 << 40 << int(Qt::Key_Up) << QList<int>{30};
  }
  void keys() {
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(int, key);
    QFETCH(QList<int>, posts);
    CValueButton button;
    Configure(button, kind, value);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    QTest::keyClick(&button, Qt::Key(key));
    // keyClick has already delivered press and release at this point, so a count of zero shows
    // that the change is queued and not emitted from inside the key handler.
    QCOMPARE(spy.count(), 0);
    Drain();
    QCOMPARE(Values(spy), posts);
  }

  void texts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("gain bottom") << 10 << 0 << "G:-15.0";
    QTest::newRow("gain flat") << 10 << 15 << "G:0.0";
    QTest::newRow("gain top") << 10 << 30 << "G:15.0";
    QTest::newRow("Q bottom") << 7 << 2 << "Q:0.2";
    QTest::newRow("Q 2.3") << 7 << 23 << "Q:2.3";
    QTest::newRow("Q top") << 7 << 200 << "Q:20.0";
    QTest::newRow("frequency") << 4 << 1000 << "1000Hz";
    QTest::newRow("no kind") << 0 << 1000 << "NULL";
  }
  void texts() {
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    CValueButton button;
    Configure(button, kind, value);
    QCOMPARE(button.text(), text);
  }

  // SetValue is the program's way in, as opposed to the user's: it stores 45 as given, shows 45 -
  // 15 = 30.0 and stays silent, so setting a value from a valueChanged handler cannot start a loop
  // of notifications.
  void setValueDoesNotNotifyNorClamp() {
    CValueButton button;
    Configure(button, kKindGain, 15);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    button.SetValue(45);
    Drain();
    QCOMPARE(button.GetValue(), 45);
    QCOMPARE(button.text(), QString("G:30.0"));
    QCOMPARE(spy.count(), 0);
  }

  void setValueFromAnotherThreadArrivesOnTheWidgetsThread() {
    CValueButton button;
    Configure(button, kKindFrequency, 1000);
    std::thread other([&button] { button.SetValue(500); });
    // The widget's thread is blocked here until the other one ends, so SetValue must not wait for
    // the widget's thread, or both would hang. Drain then lets the queued update reach the text.
    other.join();
    Drain();
    QCOMPARE(button.text(), QString("500Hz"));
  }

  // The dialog starts from the value in the kind's own unit and clamps what
  // is typed; OK posts, Cancel changes nothing.
  void dialog_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<int>>("posts");
    QTest::newRow("frequency above range") << 4 << 1000 << "1000"
                                           << "50000" << 20000 << QList<int>{20000};
    // Frequency drops the fraction, so 123.9 becomes 123, whereas Q rounds to the nearest tenth:
    // 4.56 is 45.6 tenths and becomes 46.
    QTest::newRow("frequency truncated") << 4 << 1000 << "1000"
                                         << "123.9" << 123 << QList<int>{123};
    // 0.05 is half a tenth, below the minimum, and is raised to 2, which stands for 0.2.
    QTest::newRow("Q below range") << 7 << 23 << "2.3"
                                   << "0.05" << 2 << QList<int>{2};
    // OK posts even when the entry equals the present value; only Cancel is silent.
    QTest::newRow("Q unchanged") << 7 << 23 << "2.3"
                                 << "2.3" << 23 << QList<int>{23};
    QTest::newRow("Q rounded") << 7 << 23 << "2.3"
                               << "4.56" << 46 << QList<int>{46};
    QTest::newRow("gain below range") << 10 << 15 << "0"
                                      << "-20" << 0 << QList<int>{0};
    QTest::newRow("gain negative") << 10 << 12 << "-3"
                                   << "-3" << 12 << QList<int>{12};
    // A leading plus sign is accepted, and +6 becomes step 6 + 15 = 21.
    QTest::newRow("gain plus") << 10 << 15 << "0"
                               << "+6" << 21 << QList<int>{21};
    QTest::newRow("cancel") << 10 << 15 << "0" << QString() << 15 << QList<int>{};
  }
  void dialog() {
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QFETCH(QList<int>, posts);
    QString seen;
    CValueDlg::answer = [&](const QString& text) -> std::optional<QString> {
      seen = text;
      // A null string marks the Cancel row. An empty but non-null string would be an entry, so
      // isNull must not be replaced by isEmpty.
      if (typed.isNull()) return std::nullopt;
      return typed;
    };
    CValueButton button;
    Configure(button, kind, value);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, Column(30));
    Drain();
    QCOMPARE(seen, shown);
    QCOMPARE(button.GetValue(), expected);
    QCOMPARE(Values(spy), posts);
    // The pointer was last over the middle, but once the dialog has closed the button must no
    // longer show a zone.
    QCOMPARE(int(button.zoneState()), int(kZoneNone));
  }

  void dialogRefusesTextThatIsNoNumber() {
    QStringList prompts;
    QStringList shownTexts;
    QStringList answers{"abc", "", "12x", "7"};
    CValueDlg::prompt = [&](const QString& text) { prompts << text; };
    CValueDlg::answer = [&](const QString& text) -> std::optional<QString> {
      shownTexts << text;
      // The hook is called once for each attempt, so three refused entries and one good one use up
      // the list exactly. One more attempt would take from an empty list, which Qt does not allow.
      return answers.takeFirst();
    };
    CValueButton button;
    Configure(button, kKindGain, 15);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, Column(30));
    Drain();
    QCOMPARE(prompts, QStringList(3, "Please enter a number."));
    QCOMPARE(shownTexts, (QStringList{"0", "abc", "", "12x"}));  // the dialog stayed open with the entry
    // The accepted 7 is in the unit of the gain text, so the stored step is 7 + 15 = 22.
    QCOMPARE(button.GetValue(), 22);
  }

  // The dialog itself: its texts, Enter and Escape do nothing, a bad entry
  // keeps it open, a number closes it.
  void realDialogKeepsOpenUntilANumber() {
    QStringList prompts;
    CValueDlg::prompt = [&](const QString& text) { prompts << text; };
    CValueDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("Value"));
    QVERIFY(dialog.findChild<QLabel*>() && dialog.findChild<QLabel*>()->text() == "Value");
    auto* edit = dialog.findChild<QLineEdit*>();
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == "OK") ok = button;
    QVERIFY(edit && ok);
    // Shown without exec, so control returns here and the test can type and click itself.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit->setText("abc");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    ok->click();
    QVERIFY(dialog.isVisible());
    // Exactly one message, although Return was pressed on the same bad entry earlier: this proves
    // that Return did not act as OK, which in a QDialog it otherwise may through a default button.
    QCOMPARE(prompts, QStringList{"Please enter a number."});
    edit->setText("7");
    ok->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  // Each zone shows its image at the arrows (the text sits in the middle).
  void imageOfEachZone_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("image");
    QTest::newRow("away") << -1 << int(kValueBarIdle);
    QTest::newRow("left") << 5 << int(kValueBarLeft);
    QTest::newRow("middle") << 30 << int(kValueBarBoth);
    QTest::newRow("right") << 58 << int(kValueBarRight);
  }
  void imageOfEachZone() {
    QFETCH(int, x);
    QFETCH(int, image);
    CValueButton button;
    Configure(button, kKindNone, 0);
    // Without a kind the text would be NULL. It has to be emptied after Configure, because setting
    // up the button writes the text again.
    button.setText(QString());  // nothing over the arrows
    if (x >= 0) Hover(&button, Column(x));
    const QImage shown = Grab(&button);
    const QImage expected = SkinImage(image);
    // These two regions are the full arrow zones, columns 0 to 10 and 52 to 63; the middle is left
    // out of the comparison.
    QVERIFY(SameRegion(shown, expected, QRect(0, 0, 11, 14)));
    QVERIFY(SameRegion(shown, expected, QRect(52, 0, 12, 14)));
  }

  // The arrows (columns 3 to 8 and 55 to 60) stay visible whatever the value:
  // the text is drawn in a font of a 16 pixel cell, stepped down when wide.
  void textStaysClearOfTheArrows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::newRow("1000Hz") << int(kKindFrequency) << 1000;
    QTest::newRow("20000Hz") << int(kKindFrequency) << 20000;
    QTest::newRow("G:-15.0") << int(kKindGain) << 0;
    QTest::newRow("Q:20.0") << int(kKindQ) << 200;
  }
  void textStaysClearOfTheArrows() {
    QFETCH(int, kind);
    QFETCH(int, value);
    CValueButton button;
    Configure(button, kind, value);
    const QImage shown = Grab(&button);
    const QImage expected = SkinImage(kValueBarIdle);
    QVERIFY(SameRegion(shown, expected, QRect(2, 2, 7, 10)));
    QVERIFY(SameRegion(shown, expected, QRect(55, 2, 7, 10)));
    // The counterpart to the two checks above: without it, a button that drew no text at all would
    // pass.
    QVERIFY(!SameRegion(shown, expected, QRect(13, 0, 38, 14)));  // the text is there
    QVERIFY(QFontMetrics(button.TextFont(QStringLiteral("G:0.0"))).height() <= 16);
  }

  void disabledShowsItsImageAndIgnoresTheMouse() {
    CValueButton button;
    Configure(button, kKindNone, 0);
    button.setEnabled(false);
    const QImage shown = Grab(&button);
    QVERIFY(SameRegion(shown, SkinImage(kValueBarDisabled), QRect(0, 0, 11, 14)));
    QVERIFY(CountColour(shown, Qt::white) > 0);  // the text is still drawn
    // Configuring again does not enable the button. It now has a kind and room to step, so an
    // unchanged 1000 below can only come from its being disabled.
    Configure(button, kKindFrequency, 1000);
    QSignalSpy spy(&button, &CValueButton::valueChanged);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, Column(60));
    Wheel(&button, 120);
    Drain();
    QCOMPARE(button.GetValue(), 1000);
    QCOMPARE(spy.count(), 0);
  }

  void repaintsOnlyOnChange() {
    QWidget window;
    auto* button = new CValueButton(&window);
    Configure(*button, kKindFrequency, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets the paints caused by showing the window finish first, so they do not count in the
    // figures below.
    Drain();
    const int before = button->paintCount();
    button->SetValue(1000);
    // Moves from no zone to the middle, which is worth one repaint. The SetValue before it repeats
    // the present value and must add none, hence exactly one more in total.
    Hover(button, Column(30));
    Drain();
    const int afterFirstMove = button->paintCount();
    QCOMPARE(afterFirstMove, before + 1);  // the zone changed
    // Columns 31 and 40 are in the same zone as 30, so moving within a zone costs no repaint, and
    // neither does setting 1000 again.
    Hover(button, Column(31));
    Hover(button, Column(40));
    button->SetValue(1000);
    Drain();
    QCOMPARE(button->paintCount(), afterFirstMove);
    button->SetValue(1001);
    Drain();
    QCOMPARE(button->paintCount(), afterFirstMove + 1);
  }
};

QTEST_MAIN(ValueButtonTest)
#include "ValueButtonTest.moc"
