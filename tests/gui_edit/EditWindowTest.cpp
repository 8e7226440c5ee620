// The editing additions offline (no receiver): compare memories, the per-band
// switch, import and export in the panel, keys, and what each control tells a
// screen reader, in both languages.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

#include "EditTestSupport.h"
#include "controls/CSkinButton.h"
#include "response/GraphPainting.h"

using namespace km730s;
using namespace km730s::panel_id;

namespace {

// Selects the slot first and then switches its ClearEQ, because choosing another preset locks
// editing again, as slot 5 shows in the compare test. The switch is a toggle: a second
// ToggleClearEq on the same slot locks it, which badImportChangesNothing uses.
void Unlock(CPanelDlg& w, int slot) {
  w.SelectPreset(slot);
  w.ToggleClearEq();
}

// The band index starts at 0 while the texts start at 1, and the result is a gain step, not dB:
// step 21 is announced as 6 dB.
int LiveGain(const CPanelDlg& w, int band) { return w.model().Bank(w.model().ShownChannel()).liveBands[band].gainStep; }

// How many pixels of the graph have band b's colour.
int PixelsOfColour(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Each channel may be off by up to 23, so lightly blended pixels still count. The tests also
      // expect exactly 0 with the curves off, so nothing else in the graph may come this near to
      // the band's colour.
      if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
          std::abs(c.blue() - colour.blue()) < 24) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace

class EditWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void compareMemoriesStoreRecallAndMatch();
  void bandCurvesSwitchFromViewMenuAndGraphMenu();
  void dragIsOneStepAndUndoNamesIt();
  void exportThenImportInThePanel();
  void badImportChangesNothing();
  void everyControlIsDescribedInBothLanguages();
  void menuKeys();
  void demoStateStartsTheDemo();
};

void EditWindowTest::compareMemoriesStoreRecallAndMatch() {
  EditPanel p;
  CPanelDlg& w = *p.window;
  Unlock(w, 1);
  QCOMPARE(w.MatchingCompare(), -1);
  QVERIFY(!w.MenuAction(kMenuRecallCompare1)->isEnabled());
  // Memory 0 keeps the values from before the two edits and memory 1 those after them. The live
  // bands therefore match memory 1, and -1 above is the answer while nothing matches.
  w.StoreCompare(0);
  p.SetValue(kGainButton, 2, 25);
  p.SetValue(kFreqButton, 2, 900);
  w.StoreCompare(1);
  QCOMPARE(w.MatchingCompare(), 1);

  const auto buttons = w.menuBar()->cornerWidget()->findChildren<QToolButton*>();
  QCOMPARE(buttons.size(), 2);
  QCOMPARE(buttons[0]->text(), QStringLiteral("Compare 1"));
  QVERIFY(buttons[1]->isChecked());
  // One click flips to the other memory, as a step.
  const std::size_t steps = w.history().UndoCount();
  buttons[0]->click();
  QCOMPARE(w.MatchingCompare(), 0);
  QVERIFY(buttons[0]->isChecked() && !buttons[1]->isChecked());
  QCOMPARE(LiveGain(w, 2), 15);
  QCOMPARE(w.model().Bank(0).Preset(1, 2).gainStep, 15);  // the slot follows, as an edit
  // The recall puts back gain and frequency together, yet adds a single undo step, so one Undo
  // returns both and memory 1 matches again.
  QCOMPARE(w.history().UndoCount(), steps + 1);
  QCOMPARE(w.MenuAction(kMenuUndo)->text(), QStringLiteral("Undo recall of Compare 1"));
  w.Undo();
  QCOMPARE(w.MatchingCompare(), 1);
  QCOMPARE(LiveGain(w, 2), 25);

  // Each channel has its own memories; locked editing recalls nothing.
  w.SelectChannel(kSelectB);
  QVERIFY(!w.HasCompare(0));
  w.SelectChannel(kSelectA);
  // Slot 5 was not unlocked, so selecting it locks the graph. Channel A's memories were stored
  // above, so the recall below is refused because of the lock and not for want of a memory.
  w.SelectPreset(5);
  QVERIFY(w.graph()->IsLocked());
  const auto bands = w.model().Bank(0).liveBands;
  w.RecallCompare(1);
  QCOMPARE(w.model().Bank(0).liveBands, bands);
  QVERIFY(!w.MenuAction(kMenuRecallCompare2)->isEnabled());
}

void EditWindowTest::bandCurvesSwitchFromViewMenuAndGraphMenu() {
  EditPanel p;
  CPanelDlg& w = *p.window;
  Unlock(w, 1);
  p.SetValue(kGainButton, 0, 27);  // a clear bump for band 1
  QAction* curves = w.MenuAction(kMenuBandCurves);
  QVERIFY(w.viewMenu()->actions().contains(curves));
  QVERIFY(!curves->isChecked());
  QVERIFY(!w.graph()->BandCurvesShown());
  const QColor band1 = BandCurveColour(0);
  QCOMPARE(PixelsOfColour(w.graph()->grab().toImage(), band1), 0);

  curves->trigger();
  QVERIFY(w.graph()->BandCurvesShown());
  // Read as text through a separate QSettings, so the stored form has to be 1; a plain bool would
  // come back as true.
  QCOMPARE(QSettings(p.ini, QSettings::IniFormat).value(QStringLiteral("View/bandCurves")).toString(),
           QStringLiteral("1"));  // kept for the next start
  QVERIFY(PixelsOfColour(w.graph()->grab().toImage(), band1) > 20);

  // The graph's context menu holds the same switch.
  emit w.graph()->customContextMenuRequested(QPoint(100, 100));
  // The runMenu hook of EditPanel only counts the menu and returns, so the test does not block on
  // a popup waiting for a choice.
  QCOMPARE(p.menusRun, 1);
  w.SetBandCurvesShown(false);
  QVERIFY(!curves->isChecked());
  QCOMPARE(PixelsOfColour(w.graph()->grab().toImage(), band1), 0);
}

void EditWindowTest::dragIsOneStepAndUndoNamesIt() {
  EditPanel p;
  CPanelDlg& w = *p.window;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Unlock(w, 0);
  const auto before = w.model().Bank(0).liveBands;
  const std::size_t steps = w.history().UndoCount();
  // Index 3 is band 4 in the texts. The path is cut into 12 moves with whole-number division, the
  // first at (4, -3) from the start and the last exactly at (50, -40); all of them must merge into
  // one undo step.
  p.DragMarker(3, 50, -40, 12);
  QVERIFY(w.model().Bank(0).liveBands != before);
  QCOMPARE(w.history().UndoCount(), steps + 1);
  QCOMPARE(w.MenuAction(kMenuUndo)->text(), QStringLiteral("Undo band 4 marker drag"));
  // The step's name is not frozen in the language of the drag: the same step is named anew after
  // the switch.
  w.ToggleLanguage();
  QCOMPARE(w.MenuAction(kMenuUndo)->text(), QStringLiteral("撤销频段4标记拖动"));
  w.ToggleLanguage();
  w.Undo();
  QCOMPARE(w.model().Bank(0).liveBands, before);
  // Undo has to bring the graph's own copy back as well as the model's, or marker and band would
  // disagree.
  QCOMPARE(w.graph()->pointFreq()[3], double(before[3].frequency));
  QCOMPARE(w.MenuAction(kMenuRedo)->text(), QStringLiteral("Redo band 4 marker drag"));
}

void EditWindowTest::exportThenImportInThePanel() {
  for (const char* name : {"bands.txt", "bands.json"}) {
    EditPanel p;
    CPanelDlg& w = *p.window;
    Unlock(w, 2);
    p.SetValue(kQButton, 1, 33);
    p.SetType(6, kHighShelf);
    const auto exported = w.model().Bank(0).liveBands;
    p.nextEqFile = p.dir.filePath(QString::fromLatin1(name));
    w.OnExportEq();
    QFile file(p.nextEqFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains(QByteArrayLiteral("Filter 7: ON HSC")) || text.contains(QByteArrayLiteral("\"bands\"")));
    // Without this reset the live bands would still equal the exported ones, and an import that
    // did nothing would pass.
    w.ResetPreset();
    QVERIFY(w.model().Bank(0).liveBands != exported);
    w.OnImportEq();
    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('\n'))));
    for (int b = 0; b < kEditableBands; ++b) QCOMPARE(w.model().Bank(0).liveBands[b], exported[b]);
    // Import writes through to the selected slot too: slot 2, band index 1 holds the Q step 33 set
    // before the export.
    QCOMPARE(w.model().Bank(0).Preset(2, 1).qStep, int16_t{33});
    QCOMPARE(w.MenuAction(kMenuUndo)->text(), QStringLiteral("Undo equalizer import"));
  }
  // A file that cannot be written is said so.
  EditPanel p;
  p.nextEqFile = p.dir.filePath(QStringLiteral("no-such-folder/bands.txt"));
  p.window->OnExportEq();
  QCOMPARE(p.messages, QStringList{QStringLiteral("Could not write %1.").arg(p.nextEqFile)});
}

void EditWindowTest::badImportChangesNothing() {
  // With this profile entry the panel speaks Chinese from the start, hence the Chinese message
  // expected below.
  EditPanel p(Profile("strcurrentMenu", QStringLiteral("2")));
  CPanelDlg& w = *p.window;
  Unlock(w, 0);
  p.nextEqFile = p.dir.filePath(QStringLiteral("bad.txt"));
  QFile file(p.nextEqFile);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\nFilter 2: ON LP Fc 80 Hz\n");
  file.close();
  const auto bands = w.model().Bank(0).liveBands;
  const std::size_t steps = w.history().UndoCount();
  w.OnImportEq();
  QCOMPARE(w.model().Bank(0).liveBands, bands);
  QCOMPARE(w.history().UndoCount(), steps);
  QCOMPARE(p.messages, QStringList{QStringLiteral("未导入：第2行：接收机没有LP类型的滤波器（只有PK、LS、HS）")});
  // Locked editing: import is not offered.
  w.ToggleClearEq();
  QVERIFY(!w.MenuAction(kMenuImportEq)->isEnabled());
}

void EditWindowTest::everyControlIsDescribedInBothLanguages() {
  EditPanel p;
  CPanelDlg& w = *p.window;
  w.UpdateControlDescriptions();
  int described = 0;
  // Ids in this range may have gaps, so missing controls are skipped; the minimum of more than 150
  // below keeps the loop from passing by skipping nearly everything.
  for (int id = kGraph; id <= kChannelLinked; ++id) {
    QWidget* control = w.Control(id);
    if (!control) continue;
    QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(QString::number(id)));
    QCOMPARE(control->toolTip(), control->accessibleName());
    ++described;
  }
  QVERIFY(described > 150);
  const auto fields = w.Control(kAddress)->findChildren<QLineEdit*>();
  QCOMPARE(fields.size(), 4);
  QCOMPARE(fields[0]->accessibleName(), QStringLiteral("Receiver address, part 1 of 4, %1").arg(fields[0]->text()));
  // The seven columns tell themselves apart, with their values.
  QCOMPARE(w.Control(kFreqButton + kColumnStep * 2)->accessibleName(), QStringLiteral("Band 3 frequency, 500 Hz"));
  QCOMPARE(w.Control(kQButton + kColumnStep * 6)->accessibleName(), QStringLiteral("Band 7 Q, 2.0"));
  QCOMPARE(w.Control(kSlotPicture)->accessibleName(), QStringLiteral("Preset Tarnovel, chosen"));
  QCOMPARE(w.Control(kClearEq)->accessibleName(), QStringLiteral("ClearEQ, off"));
  Unlock(w, 1);
  p.SetValue(kGainButton, 2, 21);
  p.MoveFader(kChannelFaderA, {7});
  w.UpdateControlDescriptions();
  QCOMPARE(w.Control(kGainButton + kColumnStep * 2)->accessibleName(), QStringLiteral("Band 3 gain, 6 dB"));
  QCOMPARE(w.Control(kFader + kColumnStep * 2)->toolTip(), QStringLiteral("Band 3 gain fader, 6 dB"));
  QCOMPARE(w.Control(kChannelFaderA)->accessibleName(), QStringLiteral("Channel A gain fader, -7 dB"));
  // Meter ids run against the segment numbers: offset 29, the last of 30, is segment 1.
  QCOMPARE(w.Control(kMeterA + 29)->accessibleName(), QStringLiteral("Channel A level meter, segment 1 of 30, dark"));
  // No UpdateControlDescriptions call follows, so the language switch has to refresh the
  // descriptions itself.
  w.ToggleLanguage();
  QCOMPARE(w.Control(kGainButton + kColumnStep * 2)->accessibleName(), QStringLiteral("频段3增益，6 dB"));
  QCOMPARE(w.Control(kSlotPicture + kColumnStep)->toolTip(), QStringLiteral("预设喜好1，已选"));
  QCOMPARE(w.editMenu()->title(), QStringLiteral("编辑"));
  QCOMPARE(w.viewMenu()->title(), QStringLiteral("视图"));
  QCOMPARE(w.MenuAction(kMenuImportEq)->text(), QStringLiteral("导入均衡..."));
}

void EditWindowTest::menuKeys() {
  EditPanel p;
  CPanelDlg& w = *p.window;
  const auto has = [&](int command, const QKeySequence& key) {
    return w.MenuAction(command)->shortcuts().contains(key);
  };
  QVERIFY(has(kMenuUndo, QKeySequence(Qt::CTRL | Qt::Key_Z)));
  QVERIFY(has(kMenuRedo, QKeySequence(Qt::CTRL | Qt::Key_Y)));
  QVERIFY(has(kMenuRedo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
  QVERIFY(has(kMenuOpenFile, QKeySequence(Qt::CTRL | Qt::Key_O)));
  QVERIFY(has(kMenuSaveFile, QKeySequence(Qt::CTRL | Qt::Key_S)));
  QVERIFY(has(kMenuRecallCompare1, QKeySequence(Qt::CTRL | Qt::Key_1)));
  // The keys work in the window.
  w.show();
  // Qt delivers window shortcuts only in the active window, so the key presses below need this
  // wait.
  QVERIFY(QTest::qWaitForWindowActive(&w));
  Unlock(w, 1);
  const int before = LiveGain(w, 4);
  p.SetValue(kGainButton, 4, 3);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(LiveGain(w, 4), before);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(LiveGain(w, 4), 3);
}

void EditWindowTest::demoStateStartsTheDemo() {
  QString error;
  const auto options = ParsePanelOptions(
      {QStringLiteral("km730s-panel"), QStringLiteral("--demo-state"), QStringLiteral("room.dat")}, &error);
  QVERIFY2(options.has_value(), qPrintable(error));
  // The command line holds no separate demo switch: --demo-state alone must turn the demo on.
  QVERIFY(options->demo);
  QCOMPARE(options->demoState, QStringLiteral("room.dat"));
  QCOMPARE(options->receiver, QString::fromLatin1(kDemoReceiver));  // loopback, never the default receiver
  QVERIFY(options->local == kDemoLocal);
}

QTEST_MAIN(EditWindowTest)
#include "EditWindowTest.moc"
