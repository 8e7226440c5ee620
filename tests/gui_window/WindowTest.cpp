// The main window offline: start-up, layout, band editing, presets, channel
// functions, files and the language switch.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "PanelTestSupport.h"
#include "Version.h"
#include "app/CAboutDlg.h"
#include "app/PanelOptions.h"
#include "controls/CFader.h"
#include "controls/CSkinButton.h"
#include "controls/CTipLabel.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "eq/PresetFile.h"
#include "response/CResponseGraph.h"

using namespace km730s;
using namespace km730s::panel_id;

namespace {

// Turns a bank into the bytes WriteBank produces, so that two banks can be compared over
// everything that is written. The buffer must be kPresetBankSize long because WriteBank gets only
// a bare pointer.
std::vector<uint8_t> BankBytes(const PresetBank& bank) {
  std::vector<uint8_t> bytes(kPresetBankSize);
  WriteBank(bank, bytes.data());
  return bytes;
}

// Column k's control of a kind.
int ColumnId(int first, int k) { return first + kColumnStep * k; }

// Unlocks editing on a slot the way the user does: slot picture, then ClearEQ.
void ShowEditableSlot(TestPanel& p, int slot) {
  p.window->SelectPreset(slot);
  // Toggled only while released: a second call on the same panel would otherwise lock editing
  // again.
  if (p.Get<CSkinButton>(kClearEq)->GetCheck() == 0) p.window->ToggleClearEq();
}

// Key presses that reach a control.
class KeyCounter : public QObject {
 public:
  int presses = 0;
  // Returning false passes the event on, so the filter counts without changing what the control
  // does.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++presses;
    return false;
  }
};

}  // namespace

// Apart from demoKeepsOffTheRealProfile, which only parses options, the tests build their own
// TestPanel on a temporary profile, so no state carries over between them. User actions are either
// real mouse and key events or a control's value set and its signal emitted by hand. Checks then
// compare the model, the controls and the stored profile with each other.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void demoKeepsOffTheRealProfile();
  void startupWithoutProfile();
  void startupViews_data();
  void startupViews();
  void bandControls_data();
  void bandControls();
  void bandControlsIgnoreOtherIds();
  void graphDragFloorsAndTruncates();
  void slotChoiceLocksAndUnlocks();
  void bypassRestoresEveryGain();
  void resetReturnsFactoryValues();
  void linkedViewCopiesBankA();
  void channelGainFaders();
  void openSaveRoundTrip();
  void fileFailuresLeaveTheModel();
  void languageSwitch();
  void presetsMissingAfterTheReadBackAreNamed();
  void storedLanguageAppliedAtStart();
  void enterAndEscapeSwallowed();
  void exitAndCloseSequence();
  void aboutBoxRunsThroughTheHooks();
};

void WindowTest::startupWithoutProfile() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  QCOMPARE(w.windowTitle(), QStringLiteral("Tarnovel ClearEQ"));
  QCOMPARE(w.client()->size(), QSize(1000, 580));
  QCOMPARE(w.model().channelSelection, 1);
  QCOMPARE(w.shownPreset(), 0);
  QCOMPARE(w.language(), Language::kEnglish);
  // Stored() reads the ini file afresh, and a missing key comes back as an empty string.
  QCOMPARE(p.Stored("strcontroltype"), QString());  // "nothing is written at start"

  // Positions of the Part's layout (skinned buttons and value bars take their image's size).
  struct Place {
    int id, x, y;
  };
  // Controls with a fixed place; the ones that repeat for each slot are added by the loop below.
  std::vector<Place> places = {{kConnection, 50, 0},     {kFbk, 140, 0},        {kIpCaption, 230, 0},
                               {kAddress, 320, 0},       {kChannelA, 600, 0},   {kChannelB, 700, 0},
                               {kChannelLinked, 800, 0}, {kClearEq, 50, 155},   {kBypass, 50, 195},
                               {kReset, 50, 235},        {kCaptionFc, 50, 110}, {kCaptionFc + 3, 50, 290},
                               {kGraph, 0, 315}};
  for (int k = 0; k < kSlots; ++k) {
    // Columns are 90 pixels apart. For k = 3, x is 410, which puts the slot picture at 330, the
    // indicator at 320 and the band fader at 420. Pictures are numbered in steps of kColumnStep,
    // indicators in steps of one.
    const int x = 140 + 90 * k;
    places.push_back({ColumnId(kSlotPicture, k), x - 80, 25});
    places.push_back({kIndicator + k, x - 90, 90});
    // Only the first seven columns carry band controls whose place matters.
    if (k < 7) {
      places.push_back({ColumnId(kFreqButton, k), x, 115});
      places.push_back({ColumnId(kGainButton, k), x, 135});
      places.push_back({ColumnId(kFader, k), x + 10, 150});
      places.push_back({ColumnId(kQButton, k), x, 280});
      places.push_back({ColumnId(kTypeSelector, k), x, 300});
    }
  }
  for (const Place& place : places) {
    QCOMPARE_EQ(w.Control(place.id)->pos(), QPoint(place.x, place.y));
  }
  // The loop above checks positions only; sizes are checked for these few controls.
  QCOMPARE(w.Control(kGraph)->geometry(), QRect(0, 315, 981, 259));
  QCOMPARE(w.Control(kIpCaption)->size(), QSize(80, 28));
  QCOMPARE(w.Control(kAddress)->size(), QSize(150, 20));
  QCOMPARE(w.Control(kSlotPicture)->size(), QSize(64, 64));

  // Columns 8 to 10 have no band controls; the fader of column 10 is hidden.
  for (int k = 7; k < kSlots; ++k) {
    // isHidden() reports a control's own hidden state. The window has not been shown here, so
    // isVisible() would be false for every control and prove nothing.
    for (int first : {kFreqButton, kGainButton, kQButton, kTypeSelector})
      QVERIFY(w.Control(ColumnId(first, k))->isHidden());
    QVERIFY(!w.Control(ColumnId(kSlotPicture, k))->isHidden());
  }
  QVERIFY(w.Control(ColumnId(kFader, 9))->isHidden());
  QVERIFY(w.Control(kApplyAddress)->isHidden());

  // Editing locked, slot 0 pressed, meters dark, indicator released, factory values shown.
  QCOMPARE(p.Get<CSkinButton>(kClearEq)->GetCheck(), 0);
  QVERIFY(!p.Get<CValueButton>(kGainButton)->isEnabled());
  QVERIFY(!p.Get<CSkinButton>(kBypass)->isEnabled());
  QVERIFY(w.graph()->IsLocked());
  QCOMPARE(p.Get<CSkinButton>(kIndicator)->GetCheck(), 1);
  for (int k = 1; k < kSlots; ++k) QCOMPARE(p.Get<CSkinButton>(kIndicator + k)->GetCheck(), 0);
  // One run of ids covers both meters, which counts on meter B's ids following directly on meter
  // A's.
  for (int i = 0; i < 2 * kMeterSegments; ++i) QCOMPARE(p.Get<CSkinButton>(kMeterA + i)->GetCheck(), 0);
  QCOMPARE(p.Get<CSkinButton>(kConnection)->GetCheck(), 0);
  QCOMPARE(p.Get<CSkinButton>(kConnection)->text(), QStringLiteral("DISCONNECT"));
  QCOMPARE(p.Get<CValueButton>(ColumnId(kFreqButton, 5))->GetValue(), 3000);
  // Gain steps run against the fader: position = 30 - step, and dB = step - 15. Step 15 is
  // therefore 0 dB and sits at position 15.
  QCOMPARE(p.Get<CFader>(ColumnId(kFader, 3))->GetPos(), 15);
  QCOMPARE(p.Get<CTipLabel>(kGainLabelA)->text(), QStringLiteral("Gain 0 dB"));
  QCOMPARE(w.graph()->pointFreq()[6], 5000.0);
  // QCOMPARE allows doubles only a relative difference, so against 0.0 the curve has to be exactly
  // flat.
  for (double v : w.shownCurve()) QCOMPARE(v, 0.0);

  // The menu: System with its seven commands, the equalizer import and
  // export beside the files and our reconnect switch (off in a fresh
  // profile) above Exit, Help with About.
  const QStringList expected = {"Connect ",
                                "Disconnect",
                                "Update Device",
                                "OpenFile",
                                "SaveFile",
                                "Import equalizer...",
                                "Export equalizer...",
                                "中文",
                                "Reconnect automatically",
                                "Exit"};
  QVERIFY(!w.MenuAction(kMenuAutoReconnect)->isChecked());
  QStringList texts;
  for (QAction* action : w.systemMenu()->actions()) texts << action->text();
  // Compares order as well as texts. A separator would show up among the actions with an empty
  // text, so the menu may not have one either.
  QCOMPARE(texts, expected);
  QCOMPARE(w.systemMenu()->title(), QStringLiteral("System"));
  // This entry is expected in Chinese although the window is in English.
  QCOMPARE(w.MenuAction(kMenuAbout)->text(), QStringLiteral("关于 KM730S(&A)..."));
}

// QtTest calls this first and then runs startupViews once for each row. A number outside 1 to 3
// and a text that is no number both have to fall back to view 1.
void WindowTest::startupViews_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<int>("view");
  QTest::newRow("A") << QStringLiteral("1") << 1;
  QTest::newRow("B") << QStringLiteral("2") << 2;
  QTest::newRow("linked") << QStringLiteral("3") << 3;
  QTest::newRow("out of range") << QStringLiteral("7") << 1;
  QTest::newRow("garbage") << QStringLiteral("x") << 1;
}

void WindowTest::startupViews() {
  QFETCH(QString, stored);
  QFETCH(int, view);
  // The view is read from the profile while the window is being built, so the entry has to be in
  // the file before that.
  TestPanel p(Profile("strcontroltype", stored));
  QCOMPARE(p.window->model().channelSelection, view);
  // Meter x, caption / gain label / fader x, scale x, shown; per channel.
  struct Strip {
    int meterX, stripX, scaleX;
    bool shown;
  };
  // Indexed by view - 1, then by channel. In view 2, for example, B's strip is shown with its
  // meter at 863 while A's is hidden with its meter at 810. Only the linked view shows both.
  const Strip table[3][2] = {{{860, 810, 856, true}, {913, 865, 909, false}},
                             {{810, 760, 806, false}, {863, 815, 859, true}},
                             {{810, 760, 806, true}, {913, 865, 909, true}}};
  for (int c = 0; c < 2; ++c) {
    const Strip& s = table[view - 1][c];
    for (int i = 0; i < kMeterSegments; ++i) {
      QWidget* segment = p.window->Control((c == 0 ? kMeterA : kMeterB) + i);
      // Segments are 4 pixels high and 5 apart, which leaves a gap of one pixel. Places are
      // checked for the hidden strip too.
      QCOMPARE(segment->geometry(), QRect(s.meterX, 135 + 5 * i, 11, 4));
      QCOMPARE(segment->isHidden(), !s.shown);
    }
    const struct {
      int id;
      QRect place;
    } parts[] = {{kCaptionChA + c, {s.stripX, 113, 85, 16}},
                 {kGainLabelA + c, {s.stripX, 290, 85, 24}},
                 {c == 0 ? kChannelFaderA : kChannelFaderB, {s.stripX, 130, 49, 160}},
                 {kScaleA + c, {s.scaleX, 130, 39, 160}}};
    for (const auto& part : parts) {
      QCOMPARE(p.window->Control(part.id)->geometry(), part.place);
      QCOMPARE(p.window->Control(part.id)->isHidden(), !s.shown);
    }
  }
  // Exactly one of the three view buttons is pressed; their ids follow each other in the order A,
  // B, linked.
  for (int n = 0; n < 3; ++n) QCOMPARE(p.Get<CSkinButton>(kChannelA + n)->GetCheck(), n + 1 == view ? 1 : 0);
}

// The order must match the names in bandControls_data: the rows carry the plain number 0 to 5,
// which bandControls casts back to this type.
enum class Edit { kGain, kFreq, kQ, kType, kFaderMove, kFaderSet };

// Three views by six edits give 18 rows, named like "sel1 gain".
void WindowTest::bandControls_data() {
  QTest::addColumn<int>("selection");
  QTest::addColumn<int>("edit");
  const char* names[] = {"gain", "freq", "q", "type", "fader move", "fader set"};
  for (int selection = 1; selection <= 3; ++selection) {
    for (int e = 0; e < 6; ++e) {
      QTest::addRow("sel%d %s", selection, names[e]) << selection << e;
    }
  }
}

void WindowTest::bandControls() {
  QFETCH(int, selection);
  QFETCH(int, edit);
  TestPanel p(Profile("strcontroltype", QString::number(selection)));
  CPanelDlg& w = *p.window;
  ShowEditableSlot(p, 1);
  const int k = 1;  // band 2 of "Favorite1": 130 Hz, +6 dB, Q 0.9
  // A full copy, taken after the slot is chosen and unlocked, so that later differences come from
  // the edit alone.
  const EqModel before = w.model();
  const Curve curveBefore = w.shownCurve();

  auto* gain = p.Get<CValueButton>(ColumnId(kGainButton, k));
  auto* freq = p.Get<CValueButton>(ColumnId(kFreqButton, k));
  auto* q = p.Get<CValueButton>(ColumnId(kQButton, k));
  auto* type = p.Get<CTypeSelector>(ColumnId(kTypeSelector, k));
  auto* fader = p.Get<CFader>(ColumnId(kFader, k));
  // The expected band starts as the shown channel's band, and each case below changes one field of
  // it. In the linked view the same value is expected in both channels.
  BandParams want = before.Bank(before.ShownChannel()).liveBands[k];
  switch (static_cast<Edit>(edit)) {
    case Edit::kGain:
      gain->SetValue(25);
      emit gain->valueChanged(gain->controlId(), 25);
      want.gainStep = 25;
      break;
    case Edit::kFreq:
      freq->SetValue(1000);
      emit freq->valueChanged(freq->controlId(), 1000);
      want.frequency = 1000;
      break;
    case Edit::kQ:
      q->SetValue(40);
      emit q->valueChanged(q->controlId(), 40);
      want.qStep = 40;
      break;
    case Edit::kType:
      type->SetCurSel(kHighShelf);
      // The type selector reports under an id of its own, kTypeNotify plus the column, and not
      // under its control id as the other controls do.
      emit type->typeChanged(kTypeNotify + k, kHighShelf);
      want.filterType = kHighShelf;
      break;
    case Edit::kFaderMove:
      fader->SetPos(5);
      emit fader->faderMoved(fader->controlId(), 5);
      // Fader position 5 means gain step 30 - 5 = 25. The release further down uses position 2,
      // which gives step 28.
      want.gainStep = 25;
      break;
    case Edit::kFaderSet:
      fader->SetPos(2);
      emit fader->faderSet(fader->controlId(), 2);
      want.gainStep = 28;
      break;
  }
  const EqModel& m = w.model();
  for (int c = 0; c < kChannels; ++c) {
    if (!m.Addresses(c)) {
      // A channel the view does not address has to keep its whole bank, byte for byte.
      QCOMPARE(BankBytes(m.Bank(c)), BankBytes(before.Bank(c)));
      continue;
    }
    // An edit goes both into the live band and into the chosen slot. The same band of slot 2 and
    // the neighbouring live band guard against a wrong index.
    QCOMPARE(m.Bank(c).liveBands[k], want);
    QCOMPARE(m.Bank(c).Preset(1, k), want);
    QCOMPARE(m.Bank(c).Preset(2, k), before.Bank(c).Preset(2, k));
    QCOMPARE(m.Bank(c).liveBands[k + 1], before.Bank(c).liveBands[k + 1]);
  }
  // The other controls and the marker follow; the curve is the shown channel's.
  QCOMPARE(gain->GetValue(), int{want.gainStep});
  // Whichever control made the edit, the gain button, the fader and the graph must agree: step 25
  // shows as fader position 5 and as 10 dB on the graph.
  QCOMPARE(fader->GetPos(), 30 - want.gainStep);
  QCOMPARE(freq->GetValue(), int{want.frequency});
  QCOMPARE(w.graph()->pointGain()[k], want.gainStep - 15.0);
  QCOMPARE(w.graph()->pointFreq()[k], double(want.frequency));
  // Guards against a curve that was never recomputed; the next line then checks its values.
  QVERIFY(w.shownCurve() != curveBefore);
  QCOMPARE(w.shownCurve(), SummedResponse(m.Bank(m.ShownChannel()).liveBands.data()));
}

void WindowTest::bandControlsIgnoreOtherIds() {
  TestPanel p;
  // Editing is unlocked first, so that it cannot be the lock that keeps the banks unchanged.
  ShowEditableSlot(p, 0);
  const auto before = p.window->model().banks;
  // Column 8's gain button id and the hidden fader of column 10 address no band.
  auto* hiddenFader = p.Get<CFader>(ColumnId(kFader, 9));
  emit hiddenFader->faderSet(hiddenFader->controlId(), 3);
  auto* column8 = p.Get<CValueButton>(ColumnId(kGainButton, 7));
  emit column8->valueChanged(column8->controlId(), 3);
  auto* type8 = p.Get<CTypeSelector>(ColumnId(kTypeSelector, 7));
  // Column index 7 is the first one past the seven editable bands.
  emit type8->typeChanged(kTypeNotify + 7, 2);
  QVERIFY(p.window->model().banks == before);
}

// Checks how the graph's points, held as doubles, become the model's whole numbers, and how far
// one notification reaches.
void WindowTest::graphDragFloorsAndTruncates() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  ShowEditableSlot(p, 0);
  const auto bBefore = BankBytes(w.model().Bank(1));
  CResponseGraph* graph = w.graph();
  // The points are written straight into the graph's arrays, as a drag would leave them; the
  // window learns of them only through graphNotify.
  graph->pointFreq()[2] = 5.0;  // dragged left of the axis
  graph->pointGain()[4] = -0.7;
  graph->pointFreq()[4] = 1234.9;
  // One notification that names band 4, yet band 2's changed point is taken over as well.
  emit graph->graphNotify(4, 1);
  const PresetBank& a = w.model().Bank(0);
  // Graph point to model: 5.0 Hz is raised to the floor of 20 and also corrected in the graph,
  // -0.7 dB becomes step 14 from 14.3, and 1234.9 Hz loses its fraction instead of being rounded
  // to 1235.
  QCOMPARE(graph->pointFreq()[2], 20.0);
  QCOMPARE(a.liveBands[2].frequency, int16_t{20});
  QCOMPARE(a.liveBands[4].gainStep, int16_t{14});
  QCOMPARE(a.liveBands[4].frequency, int16_t{1234});
  QCOMPARE(a.Preset(0, 4).gainStep, int16_t{14});  // "the commit stores the drag"
  QCOMPARE(a.Preset(0, 2).frequency, int16_t{20});
  // Step 14 puts the fader at 30 - 14 = 16.
  QCOMPARE(p.Get<CFader>(ColumnId(kFader, 4))->GetPos(), 16);
  QCOMPARE(p.Get<CValueButton>(ColumnId(kFreqButton, 4))->GetValue(), 1234);
  QCOMPARE(p.Get<CValueButton>(ColumnId(kGainButton, 4))->GetValue(), 14);
  // Band 2's button still shows 500 while the model already holds 20.
  QCOMPARE(p.Get<CValueButton>(ColumnId(kFreqButton, 2))->GetValue(), 500);  // "only the dragged band's controls"
  QCOMPARE(BankBytes(w.model().Bank(1)), bBefore);
  QCOMPARE(w.shownCurve(), SummedResponse(a.liveBands.data()));
}

// Editing depends on two things, the chosen slot and the ClearEQ button. The test walks through
// their combinations in view 1 and checks at the end that bank B was never touched.
void WindowTest::slotChoiceLocksAndUnlocks() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  const auto bBefore = BankBytes(w.model().Bank(1));
  QTest::mouseClick(w.Control(ColumnId(kSlotPicture, 3)), Qt::LeftButton);
  // Polls because the choice need not be complete when the click returns.
  QTRY_COMPARE(w.shownPreset(), 3);
  const PresetBank& a = w.model().Bank(0);
  QCOMPARE(a.currentPreset, 3);
  // Choosing a slot copies its bands into the live bands.
  for (int b = 0; b < kEditableBands; ++b) QCOMPARE(a.liveBands[b], a.Preset(3, b));
  QCOMPARE(p.Get<CValueButton>(ColumnId(kFreqButton, 1))->GetValue(), 100);
  QCOMPARE(p.Get<CSkinButton>(kIndicator + 3)->GetCheck(), 1);
  QCOMPARE(p.Get<CSkinButton>(kIndicator)->GetCheck(), 0);
  // On slot 3 ClearEQ is released and disabled, so the lock cannot be lifted there.
  QVERIFY(!p.Get<CSkinButton>(kClearEq)->isEnabled());
  QCOMPARE(p.Get<CSkinButton>(kClearEq)->GetCheck(), 0);
  QVERIFY(!p.Get<CValueButton>(kGainButton)->isEnabled());
  QVERIFY(w.graph()->IsLocked());
  QCOMPARE(BankBytes(w.model().Bank(1)), bBefore);  // "selection 1 leaves B alone"

  // "Favorite2" with ClearEQ pressed is editable, with it released locked.
  w.SelectPreset(0);
  // Going back to slot 0 makes ClearEQ available again; it is still released and has to be
  // pressed.
  QVERIFY(p.Get<CSkinButton>(kClearEq)->isEnabled());
  QTest::mouseClick(w.Control(kClearEq), Qt::LeftButton);
  QTRY_COMPARE(p.Get<CSkinButton>(kClearEq)->GetCheck(), 1);
  w.SelectPreset(2);
  QVERIFY(p.Get<CValueButton>(kGainButton)->isEnabled());
  QVERIFY(p.Get<CFader>(kFader)->isEnabled());
  QVERIFY(p.Get<CSkinButton>(kReset)->isEnabled());
  QVERIFY(!w.graph()->IsLocked());
  w.ToggleClearEq();
  // The slot is chosen again after ClearEQ was released, and the lock is checked after that
  // choice.
  w.SelectPreset(2);
  QVERIFY(!p.Get<CValueButton>(kGainButton)->isEnabled());
  QVERIFY(w.graph()->IsLocked());
  QCOMPARE(BankBytes(w.model().Bank(1)), bBefore);
}

// Bypass sets every gain to 0 dB in the live bands and in the chosen slot, so the old gains have
// to be kept elsewhere until the second toggle. The linked view is used to cover both channels.
void WindowTest::bypassRestoresEveryGain() {
  TestPanel p(Profile("strcontroltype", QStringLiteral("3")));
  CPanelDlg& w = *p.window;
  ShowEditableSlot(p, 1);
  auto* gain = p.Get<CValueButton>(kGainButton);
  // An edited gain, so that restoring factory values instead of the user's would be noticed.
  gain->SetValue(28);
  emit gain->valueChanged(kGainButton, 28);
  const EqModel before = w.model();
  w.ToggleBypass();
  QCOMPARE(p.Get<CSkinButton>(kBypass)->GetCheck(), 1);
  for (int c = 0; c < kChannels; ++c) {
    for (int b = 0; b < kEditableBands; ++b) {
      // Step 15 is 0 dB. The slot itself is changed along with the live bands, not only what is
      // shown.
      QCOMPARE(w.model().Bank(c).liveBands[b].gainStep, int16_t{15});
      QCOMPARE(w.model().Bank(c).Preset(1, b).gainStep, int16_t{15});
    }
  }
  for (double v : w.shownCurve()) QCOMPARE(v, 0.0);
  QCOMPARE(p.Get<CFader>(kFader)->GetPos(), 15);
  w.ToggleBypass();
  QCOMPARE(p.Get<CSkinButton>(kBypass)->GetCheck(), 0);
  for (int c = 0; c < kChannels; ++c) {
    QCOMPARE(w.model().Bank(c).liveBands, before.Bank(c).liveBands);
    // Runs over all kBands, so the bands without controls must come back unchanged too.
    for (int b = 0; b < kBands; ++b) QCOMPARE(w.model().Bank(c).Preset(1, b), before.Bank(c).Preset(1, b));
  }
  QCOMPARE(gain->GetValue(), 28);
}

void WindowTest::resetReturnsFactoryValues() {
  // Views 1 and 2 show that reset leaves the other channel alone, view 3 that it reaches both.
  for (int selection : {1, 2, 3}) {
    TestPanel p(Profile("strcontroltype", QString::number(selection)));
    CPanelDlg& w = *p.window;
    ShowEditableSlot(p, 1);
    for (int k = 0; k < kEditableBands; ++k) {
      auto* freq = p.Get<CValueButton>(ColumnId(kFreqButton, k));
      freq->SetValue(7000 + k);
      // Moves every editable band to 7000 Hz and up, away from the factory values, so that a band
      // the reset skipped stands out.
      emit freq->valueChanged(freq->controlId(), 7000 + k);
    }
    // A copy, not a reference, of the bank the view leaves alone: B for view 1, A for view 2. In
    // the linked view both channels are addressed and the copy goes unused.
    const auto other = w.model().Bank(selection == 1 ? 1 : 0);
    QTest::mouseClick(w.Control(kReset), Qt::LeftButton);
    // The click may take effect later, so this waits for band 0 of slot 1 to return from 7000 to
    // its factory 40 Hz before anything else is compared.
    QTRY_COMPARE(w.model().Bank(w.model().ShownChannel()).liveBands[0].frequency, int16_t{40});
    for (int c = 0; c < kChannels; ++c) {
      if (!w.model().Addresses(c)) {
        QVERIFY(w.model().Bank(c) == other);
        continue;
      }
      for (int b = 0; b < kEditableBands; ++b) {
        const BandParams& band = w.model().Bank(c).Preset(1, b);
        QCOMPARE(band.frequency, kFactoryTable[1][b].frequency);
        QCOMPARE(band.gainStep, kFactoryTable[1][b].gainStep);
        QCOMPARE(band.qStep, kFactoryTable[1][b].qStep);
        // The live bands have to follow the slot, or the window would go on using the edited
        // values.
        QCOMPARE(w.model().Bank(c).liveBands[b], band);
      }
    }
    // The control follows as well: the last band's button goes from 7006 back to 1900.
    QCOMPARE(p.Get<CValueButton>(ColumnId(kFreqButton, 6))->GetValue(), 1900);
  }
}

void WindowTest::linkedViewCopiesBankA() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  ShowEditableSlot(p, 2);
  auto* q = p.Get<CValueButton>(ColumnId(kQButton, 3));
  q->SetValue(99);
  emit q->valueChanged(q->controlId(), 99);
  // Written straight into the model, with different values for A and B, so that a copy in the
  // wrong direction or none at all shows.
  w.model().link.gain = {7, 21};
  w.model().link.feedback = {1, 0};
  // Makes sure the banks differ beforehand; without that, the equality after linking would prove
  // nothing.
  QVERIFY(w.model().Bank(0) != w.model().Bank(1));
  QTest::mouseClick(w.Control(kChannelLinked), Qt::LeftButton);
  QTRY_COMPARE(w.model().channelSelection, 3);
  // Linking copies A's whole bank over B's, and with it the gain (21 becomes 7) and the feedback
  // state (0 becomes 1).
  QCOMPARE(BankBytes(w.model().Bank(1)), BankBytes(w.model().Bank(0)));
  QCOMPARE(w.model().Bank(1).Preset(2, 3).qStep, int16_t{99});
  QCOMPARE(w.model().link.gain[1], 7);
  QCOMPARE(w.model().link.feedback[1], 1);
  // The view is written to the profile when it is chosen, where the next start reads it.
  QCOMPARE(p.Stored("strcontroltype"), QStringLiteral("3"));
  QCOMPARE(p.Get<CSkinButton>(kChannelLinked)->GetCheck(), 1);
  QCOMPARE(p.Get<CSkinButton>(kChannelA)->GetCheck(), 0);
  QCOMPARE(p.Get<CTipLabel>(kGainLabelB)->text(), QStringLiteral("Gain -7 dB"));
  QCOMPARE(p.Get<CSkinButton>(kFbk)->GetCheck(), 1);
  QVERIFY(!w.Control(kChannelFaderB)->isHidden());

  // Back to view 2: B keeps the copy and shows A's slot.
  w.SelectChannel(2);
  QCOMPARE(w.shownPreset(), 2);
  QCOMPARE(w.model().Bank(1).Preset(2, 3).qStep, int16_t{99});
  QCOMPARE(p.Stored("strcontroltype"), QStringLiteral("2"));
}

void WindowTest::channelGainFaders() {
  // In view 1 channel B's fader is hidden, yet its signal still sets B's gain. In the linked view
  // moving one fader must not move the other channel's gain.
  for (int selection : {1, 3}) {
    TestPanel p(Profile("strcontroltype", QString::number(selection)));
    auto* faderB = p.Get<CFader>(kChannelFaderB);
    faderB->SetPos(12);
    emit faderB->faderMoved(kChannelFaderB, 12);
    QCOMPARE(p.window->model().link.gain[1], 12);
    QCOMPARE(p.window->model().link.gain[0], 0);
    // The label shows the fader position as attenuation, so 12 reads -12 dB. Position 0 has to
    // read "0 dB" without a minus sign.
    QCOMPARE(p.Get<CTipLabel>(kGainLabelB)->text(), QStringLiteral("Gain -12 dB"));
    auto* faderA = p.Get<CFader>(kChannelFaderA);
    faderA->SetPos(30);
    emit faderA->faderSet(kChannelFaderA, 30);
    QCOMPARE(p.window->model().link.gain[0], 30);
    QCOMPARE(p.Get<CTipLabel>(kGainLabelA)->text(), QStringLiteral("Gain -30 dB"));
    faderA->SetPos(0);
    emit faderA->faderSet(kChannelFaderA, 0);
    QCOMPARE(p.Get<CTipLabel>(kGainLabelA)->text(), QStringLiteral("Gain 0 dB"));
  }
}

// Saves a state that is set in every part the file holds, overwrites it, opens the file and checks
// the model and then the controls.
void WindowTest::openSaveRoundTrip() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  ShowEditableSlot(p, 1);
  auto* gain = p.Get<CValueButton>(ColumnId(kGainButton, 2));
  gain->SetValue(4);
  emit gain->valueChanged(gain->controlId(), 4);
  w.model().link.gain = {3, 17};
  w.model().link.feedback = {1, 1};
  // The reported slots, 1 for A and 5 for B, decide which slot a window shows after opening the
  // file.
  w.model().link.reportedPreset = {1, 5};
  w.model().link.SetName("RX-TEST");
  const EqModel saved = w.model();
  p.nextSave = p.dir.filePath(QStringLiteral("state.dat"));
  w.OnSaveFile();
  QVERIFY(p.messages.isEmpty());
  // The file has a fixed size, whatever the model contains.
  QCOMPARE(QFileInfo(p.nextSave).size(), qint64(kPresetFileSize));

  // Change everything the file holds, then open it again.
  w.SelectPreset(4);
  w.model().Bank(1).Preset(0, 0).gainStep = 1;
  w.model().link.gain = {0, 0};
  w.model().link.feedback = {0, 0};
  w.model().link.SetName("OTHER");
  p.nextOpen = p.nextSave;
  w.OnOpenFile();
  QVERIFY(p.messages.isEmpty());
  for (int c = 0; c < kChannels; ++c) QCOMPARE(BankBytes(w.model().Bank(c)), BankBytes(saved.Bank(c)));
  LinkState device = w.model().link;
  // Takes the saved device settings into a copy of the window's link state. If that changes
  // nothing, the window already has them. Fields that TakeDeviceSettings leaves alone are not
  // compared with the saved state this way.
  device.TakeDeviceSettings(saved.link);
  QVERIFY(device == w.model().link);
  // The window was on slot 4 before opening and has to move to the slot in the file.
  QCOMPARE(w.shownPreset(), 1);
  QCOMPARE(p.Get<CValueButton>(ColumnId(kGainButton, 2))->GetValue(), 4);
  QCOMPARE(p.Get<CFader>(kChannelFaderB)->GetPos(), 17);
  QCOMPARE(p.Get<CTipLabel>(kGainLabelA)->text(), QStringLiteral("Gain -3 dB"));
  QCOMPARE(p.Get<CSkinButton>(kFbk)->GetCheck(), 1);
  QCOMPARE(p.Get<CSkinButton>(kIndicator + 1)->GetCheck(), 1);

  // Opened in view 2, the window shows B's reported slot.
  TestPanel viewB(Profile("strcontroltype", QStringLiteral("2")));
  viewB.nextOpen = p.nextSave;
  viewB.window->OnOpenFile();
  // Same file, other view: here B's reported slot 5 counts, where the window in view 1 went to A's
  // slot 1.
  QCOMPARE(viewB.window->shownPreset(), 5);
  QCOMPARE(viewB.window->model().Bank(1).currentPreset, 5);
}

// A failed open or save tells the user with one message and changes nothing; a cancelled dialog
// says nothing at all.
void WindowTest::fileFailuresLeaveTheModel() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  const EqModel before = w.model();
  p.nextOpen = p.dir.filePath(QStringLiteral("missing.dat"));
  w.OnOpenFile();
  QCOMPARE(p.messages.size(), 1);
  QVERIFY(!p.messages.first().isEmpty());
  QVERIFY(w.model().banks == before.banks);
  QVERIFY(w.model().link == before.link);

  // The folders do not exist, so the file cannot be created.
  p.nextSave = p.dir.filePath(QStringLiteral("no/such/folder/x.dat"));
  w.OnSaveFile();
  QCOMPARE(p.messages.size(), 2);

  // Cancelled dialogs do nothing.
  p.nextOpen.clear();
  // An empty file name is how the dialog hooks report that the user cancelled.
  p.nextSave.clear();
  w.OnOpenFile();
  w.OnSaveFile();
  QCOMPARE(p.messages.size(), 2);
  QVERIFY(w.model().banks == before.banks);
}

void WindowTest::languageSwitch() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  // Switched on first, since the connection button's text depends on both the language and this
  // state; a switch that rebuilt the button could lose it.
  w.SetConnectionIndicator(true);
  // Reads the text of either kind of captioned control. An entry in ControlTexts() has to name one
  // of these two kinds, as the second cast is used without a check.
  auto textOf = [&](int id) {
    QWidget* control = w.Control(id);
    if (auto* label = qobject_cast<CTipLabel*>(control)) return label->text();
    return qobject_cast<CSkinButton*>(control)->text();
  };
  // The window starts in English and each trigger flips the language, so Chinese has to come
  // first.
  for (Language language : {Language::kChinese, Language::kEnglish}) {
    w.MenuAction(kMenuLanguage)->trigger();
    QCOMPARE(w.language(), language);
    // Driven by the program's own text table, so a new entry is covered without a change here.
    for (const ControlTextEntry& entry : ControlTexts()) {
      const char* want = language == Language::kChinese ? entry.chinese : entry.english;
      QCOMPARE(textOf(entry.id), QString::fromUtf8(want));
    }
    for (const MenuItemText& item : SystemMenuItems()) {
      const char* want = language == Language::kChinese ? item.chinese : item.english;
      QCOMPARE(w.MenuAction(item.command)->text(), QString::fromUtf8(want));
    }
    // The language is stored as its number; the test below starts a window in Chinese from a
    // stored "2".
    QCOMPARE(p.Stored("strcurrentMenu"), QString::number(static_cast<int>(language)));
    QCOMPARE(p.Get<CSkinButton>(kConnection)->GetCheck(), 1);  // "the indicator keeps its state"
  }
  QCOMPARE(p.Get<CSkinButton>(kConnection)->text(), QStringLiteral("CONNECT"));
  w.SetConnectionIndicator(false);
  w.ToggleLanguage();
  QCOMPARE(p.Get<CSkinButton>(kConnection)->text(), QStringLiteral("断开"));
  QCOMPARE(p.Get<CSkinButton>(kConnection)->GetCheck(), 0);
  QCOMPARE(w.systemMenu()->title(), QStringLiteral("系统"));
  // The entry names the language it switches to: "英文" while the window is Chinese, "中文" while it
  // is English.
  QCOMPARE(w.MenuAction(kMenuLanguage)->text(), QStringLiteral("英文"));
  // Slot index and name differ: the slot with index 9 is called preset 7.
  QCOMPARE(p.Get<CSkinButton>(kIndicator + 9)->text(), QStringLiteral("预设7"));
}

// No toggle here: the window has to come up in Chinese from the profile alone, controls and menu
// alike.
void WindowTest::storedLanguageAppliedAtStart() {
  TestPanel p(Profile("strcurrentMenu", QStringLiteral("2")));
  QCOMPARE(p.window->language(), Language::kChinese);
  QCOMPARE(p.Get<CTipLabel>(kCaptionFc)->text(), QStringLiteral("频率(Hz)"));
  QCOMPARE(p.window->MenuAction(kMenuExit)->text(), QStringLiteral("退出"));
}

void WindowTest::enterAndEscapeSwallowed() {
  TestPanel p;
  p.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
  QWidget* button = p.window->Control(kChannelB);
  KeyCounter counter;
  // Installed on the button itself, so it sees only the keys that get as far as the control.
  button->installEventFilter(&counter);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(button, key);
  QCOMPARE(counter.presses, 0);
  QVERIFY(p.window->isVisible());
  // The counter-check: an ordinary key must arrive, or the zero above could simply mean that no
  // key is ever delivered.
  QTest::keyClick(button, Qt::Key_Up);
  QCOMPARE(counter.presses, 1);
}

// The two ways out differ in timing. Exit has emitted closeFinished by the time its action
// returns, while close() hides the window at once and emits it later, from the event loop.
void WindowTest::exitAndCloseSequence() {
  {
    TestPanel p;
    p.window->show();
    QSignalSpy finished(p.window.get(), &CPanelDlg::closeFinished);
    p.window->MenuAction(kMenuExit)->trigger();
    QCOMPARE(finished.size(), 1);  // "Exit ends at once"
    QVERIFY(!p.window->isVisible());
  }
  {
    TestPanel p;
    p.window->show();
    QSignalSpy finished(p.window.get(), &CPanelDlg::closeFinished);
    p.window->close();
    QVERIFY(!p.window->isVisible());  // "hidden while the close sequence runs"
    // Checked before the event loop runs again; wait() below then lets the close sequence finish.
    QCOMPARE(finished.size(), 0);
    QVERIFY(finished.wait(5000));
  }
}

void WindowTest::demoKeepsOffTheRealProfile() {
  // Asks QSettings for the path, so the comparison follows the platform's own rule for where
  // profiles are kept.
  const QString real = QSettings(QStringLiteral("Tarnovel"), QStringLiteral("KM730S")).fileName();
  QString error;
  const auto demo = ParsePanelOptions({QStringLiteral("km730s-panel"), QStringLiteral("--demo")}, &error);
  QVERIFY(demo);
  QCOMPARE(demo->settingsFile, DemoProfilePath());
  QVERIFY(demo->settingsFile != real);
  // A settings file given explicitly wins over the one --demo would choose.
  const auto given = ParsePanelOptions(
      {QStringLiteral("km730s-panel"), QStringLiteral("--demo"), QStringLiteral("--settings=/tmp/x.ini")}, &error);
  QVERIFY(given);
  QCOMPARE(given->settingsFile, QStringLiteral("/tmp/x.ini"));
  const auto plain = ParsePanelOptions({QStringLiteral("km730s-panel")}, &error);
  QVERIFY(plain);
  QVERIFY(plain->settingsFile.isEmpty());  // the real profile, as before
}

void WindowTest::aboutBoxRunsThroughTheHooks() {
  TestPanel p;
  int runs = 0;
  QString title;
  QStringList texts;
  qreal iconWidth = 0;
  DialogHooks hooks;
  hooks.message = [](QWidget*, const QString&, const QString&) {};
  // Stands in for running the dialog: it looks at the finished box and returns at once, without an
  // event loop of its own.
  hooks.runDialog = [&](QDialog& dialog) {
    ++runs;
    title = dialog.windowTitle();
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      texts << label->text();
      // The icon fits the small box.
      if (!label->pixmap().isNull()) iconWidth = label->pixmap().deviceIndependentSize().width();
    }
    return int(QDialog::Accepted);
  };
  p.window->SetDialogHooks(hooks);
  // A box that bypassed the hooks would wait for a person; close it so the test ends.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  p.window->MenuAction(kMenuAbout)->trigger();
  QCOMPARE(runs, 1);
  QCOMPARE(title, QStringLiteral("About KM730S"));
  QVERIFY(texts.contains(QStringLiteral("KM730S %1 ").arg(QString::fromLatin1(kVersion))));
  QCOMPARE(iconWidth, qreal(kAboutIconSize));
}

QTEST_MAIN(WindowTest)
// Presets the read-back still lacks after asking again are named at the right
// of the menu bar, in the current language, without touching the indicator.
void WindowTest::presetsMissingAfterTheReadBackAreNamed() {
  TestPanel p;
  CPanelDlg& w = *p.window;
  w.SetConnectionIndicator(true);
  QSignalSpy named(&w.bridge(), &LinkBridge::presetsMissing);
  // Pairs of channel and slot, both counted from zero. The text counts slots from one, so {0, 2}
  // reads "A 3" and {1, 6} reads "B 7".
  w.bridge().OnPresetsMissing({{0, 2}, {1, 6}});
  // The bridge hands its events over in a later turn of the event loop, so the signal is polled
  // for.
  QTRY_COMPARE(named.count(), 1);
  QCOMPARE(named.at(0).at(0).toString(), QStringLiteral("A 3, B 7"));
  QLabel* status = w.linkStatusLabel();
  QTRY_COMPARE(status->text(), QStringLiteral("Presets not read back: A 3, B 7"));
  QVERIFY(!status->isHidden());
  QCOMPARE(p.Get<CSkinButton>(kConnection)->GetCheck(), 1);
  w.ToggleLanguage();
  // A message already on display is translated at once by the language switch, with no new report
  // from the bridge.
  QCOMPARE(status->text(), QStringLiteral("未读回的预设：A 3, B 7"));
}

#include "WindowTest.moc"
