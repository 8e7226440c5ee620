// Undo and redo of every kind of step, through the real link against the real
// simulator on loopback: after each undo the receiver holds what it held
// before the action, after each redo what the action left, and the redo sends
// what the action sent. Loopback 127.0.147.x, port 41147.
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "controls/CSkinButton.h"
#include "eq/PresetFile.h"
#include "sim/Simulator.h"

using namespace km730s;
using namespace km730s::panel_id;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kPort = 41147;
const Ipv4 kLocal{127, 0, 147, 1};

// What the receiver and the window agree on: the live bands 1 to 7 of both
// channels, gains and feedback. (The receiver files a band under the preset
// the message names; it keeps its current preset for its own front panel.)
struct Held {
  std::array<std::array<std::array<int, 4>, kEditableBands>, kChannels> bands{};
  std::array<int, kChannels> gain{}, feedback{};
  bool operator==(const Held&) const = default;
};

Held FromBanks(const std::array<PresetBank, kChannels>& banks, const std::array<int, kChannels>& gain,
               const std::array<int, kChannels>& feedback) {
  Held held;
  for (int c = 0; c < kChannels; ++c) {
    for (int b = 0; b < kEditableBands; ++b) {
      const BandParams& p = banks[c].liveBands[b];
      held.bands[c][b] = {p.frequency, p.gainStep, p.qStep, p.filterType};
    }
  }
  held.gain = gain;
  held.feedback = feedback;
  return held;
}

Held ShownBy(const CPanelDlg& w) {
  const EqModel& m = w.model();
  return FromBanks(m.banks, {m.link.gain[0], m.link.gain[1]}, {m.link.feedback[0], m.link.feedback[1]});
}

Held HeldBy(const Simulator& sim) {
  const SimulatorState s = sim.State();
  return FromBanks(s.banks, s.gain, s.feedback);
}

// Names the first difference, so a failure says where the two parted.
void Explain(const Held& sim, const Held& shown) {
  for (int c = 0; c < kChannels; ++c) {
    for (int b = 0; b < kEditableBands; ++b) {
      for (int f = 0; f < 4; ++f) {
        if (sim.bands[c][b][f] != shown.bands[c][b][f]) {
          qWarning("channel %d band %d field %d: receiver %d, window %d", c, b + 1, f, sim.bands[c][b][f],
                   shown.bands[c][b][f]);
          return;
        }
      }
    }
    if (sim.gain[c] != shown.gain[c]) qWarning("channel %d gain: %d / %d", c, sim.gain[c], shown.gain[c]);
    if (sim.feedback[c] != shown.feedback[c])
      qWarning("channel %d fbk: %d / %d", c, sim.feedback[c], shown.feedback[c]);
  }
}

struct SimPanel {
  Simulator sim;
  EditPanel panel;
  int selection;

  SimPanel(int lastOctet, int selection)
      : sim(SimOptions(lastOctet)),
        panel(Profile("strcontroltype", QString::number(selection)), Options()),
        selection(selection) {}

  static PanelOptions Options() {
    PanelOptions options;
    options.local = kLocal;
    options.port = kPort;
    return options;
  }

  static SimulatorOptions SimOptions(int lastOctet) {
    SimulatorOptions options;
    options.address = "127.0.147." + std::to_string(lastOctet);
    options.port = kPort;
    options.noReports = true;
    return options;
  }

  CPanelDlg& w() { return *panel.window; }

  // Opens the link and waits for the read-back and the profile's view to be out.
  bool Connect() {
    if (!sim.Running()) {
      std::string error;
      if (!sim.Start(&error)) return false;
    }
    if (!w().OpenLink(sim.CurrentEndpoint().address)) return false;
    QDeadlineTimer deadline(15000);
    auto* indicator = panel.Get<CSkinButton>(kConnection);
    while (!(w().IsConnected() && indicator->GetCheck()) && !deadline.hasExpired()) QTest::qWait(10);
    w().SelectChannel(selection);
    return Idle() && !deadline.hasExpired();
  }

  bool Idle() {
    QDeadlineTimer deadline(15000);
    while (!w().link()->WaitUntilSent(0ms) && !deadline.hasExpired()) QTest::qWait(5);
    return !deadline.hasExpired();
  }

  // Waits until the simulator holds what the window shows.
  bool InStep() {
    if (!Idle()) return false;
    QDeadlineTimer deadline(15000);
    while (HeldBy(sim) != ShownBy(w()) && !deadline.hasExpired()) QTest::qWait(5);
    if (HeldBy(sim) != ShownBy(w())) Explain(HeldBy(sim), ShownBy(w()));
    return HeldBy(sim) == ShownBy(w());
  }

  // The commands (status requests aside) logged from `from` on.
  std::vector<std::string> Since(std::size_t from) const {
    std::vector<std::string> texts;
    for (const ReceivedMessage& m : sim.Received()) {
      if (m.index >= from && !m.dropped && m.text.rfind("%Z,", 0) != 0) texts.push_back(m.text);
    }
    return texts;
  }
};

struct StepCase {
  const char* name;
  std::function<void(SimPanel&)> setup;  // may add steps of its own
  std::function<void(SimPanel&)> act;    // exactly one step
};

void Nothing(SimPanel&) {}

// Runs one action, its undo and its redo, checking what the receiver holds.
void CheckStep(SimPanel& sp, const StepCase& c) {
  c.setup(sp);
  QVERIFY2(sp.InStep(), c.name);
  const Held before = HeldBy(sp.sim);
  const std::size_t steps = sp.w().history().UndoCount();
  std::size_t from = sp.sim.ReceivedCount();
  c.act(sp);
  QVERIFY2(sp.InStep(), c.name);
  const Held after = HeldBy(sp.sim);
  QVERIFY2(after != before, c.name);
  QCOMPARE(sp.w().history().UndoCount(), std::min(steps + 1, EditHistory::kDepth));
  const std::vector<std::string> sent = sp.Since(from);

  from = sp.sim.ReceivedCount();
  QVERIFY2(sp.w().CanUndo(), c.name);
  sp.w().Undo();
  QVERIFY2(sp.InStep(), c.name);
  QVERIFY2(HeldBy(sp.sim) == before, c.name);
  const std::vector<std::string> undone = sp.Since(from);

  from = sp.sim.ReceivedCount();
  sp.w().Redo();
  QVERIFY2(sp.InStep(), c.name);
  QVERIFY2(HeldBy(sp.sim) == after, c.name);
  const std::vector<std::string> redone = sp.Since(from);
  // The redo sends what the edit sent (a drag sent its band at the press too).
  QVERIFY2(!redone.empty() && redone.size() <= sent.size(), c.name);
  QCOMPARE(std::vector<std::string>(sent.end() - static_cast<std::ptrdiff_t>(redone.size()), sent.end()), redone);
  QCOMPARE(undone.size(), redone.size());
}

QString WriteText(const QTemporaryDir& dir, const char* name, const char* text) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
  return path;
}

}  // namespace

class EditLinkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }
  void everyKindOfStepUndoesAndRedoesOnTheReceiver();
  void linkedStepsReachBothChannels();
  void lockedBandStepsWaitAndReadBackClears();
};

void EditLinkTest::everyKindOfStepUndoesAndRedoesOnTheReceiver() {
  SimPanel sp(10, kSelectA);
  QVERIFY(sp.Connect());
  sp.w().show();
  QVERIFY(QTest::qWaitForWindowExposed(&sp.w()));
  sp.w().SelectPreset(1);
  sp.w().ToggleClearEq();

  EqModel other;
  other.InitFactoryPresets();
  other.SyncFromReference();
  other.link.gain = {4, 9};
  other.link.feedback = {1, 1};
  other.link.reportedPreset = {2, 0};
  other.Bank(0).Preset(2, 4).gainStep = 3;
  const QString dat = sp.panel.dir.filePath(QStringLiteral("other.dat"));
  QVERIFY(SaveFile(other, dat.toStdString()));
  const QString filters = WriteText(sp.panel.dir, "room.txt",
                                    "Preamp: -4 dB\nFilter 1: ON LSC Fc 80 Hz Gain 4.0 dB Q 0.71\n"
                                    "Filter 2: ON PK Fc 2500 Hz Gain -3.5 dB Q 3.00\n");

  const StepCase cases[] = {
      {"gain button", Nothing, [](SimPanel& s) { s.panel.SetValue(kGainButton, 2, 27); }},
      {"frequency button", Nothing, [](SimPanel& s) { s.panel.SetValue(kFreqButton, 1, 333); }},
      {"Q button", Nothing, [](SimPanel& s) { s.panel.SetValue(kQButton, 4, 45); }},
      {"type", Nothing, [](SimPanel& s) { s.panel.SetType(3, kHighShelf); }},
      {"band fader", Nothing,
       [](SimPanel& s) {
         s.panel.MoveFader(kFader + kColumnStep * 5, {14, 10, 6, 4});
       }},
      {"marker drag", Nothing, [](SimPanel& s) { s.panel.DragMarker(2, 60, -30, 8); }},
      {"slot choice", Nothing, [](SimPanel& s) { s.w().SelectPreset(2); }},
      {"Reset", [](SimPanel& s) { s.panel.SetValue(kGainButton, 0, 3); }, [](SimPanel& s) { s.w().ResetPreset(); }},
      {"Bypass on", Nothing, [](SimPanel& s) { s.w().ToggleBypass(); }},
      {"Bypass off", Nothing, [](SimPanel& s) { s.w().ToggleBypass(); }},
      {"FBK", Nothing, [](SimPanel& s) { s.w().ToggleFbk(); }},
      {"channel gain fader", Nothing,
       [](SimPanel& s) {
         s.panel.MoveFader(kChannelFaderB, {3, 8, 12});
       }},
      {"compare recall",
       [](SimPanel& s) {
         s.w().StoreCompare(0);
         s.panel.SetValue(kGainButton, 6, 2);
       },
       [](SimPanel& s) { s.w().RecallCompare(0); }},
      {"equalizer import", [&](SimPanel& s) { s.panel.nextEqFile = filters; }, [](SimPanel& s) { s.w().OnImportEq(); }},
      {"opening a file", [&](SimPanel& s) { s.panel.nextOpen = dat; }, [](SimPanel& s) { s.w().OnOpenFile(); }},
  };
  for (const StepCase& c : cases) {
    CheckStep(sp, c);
    if (QTest::currentTestFailed()) return;
  }
  // The import's values the receiver cannot hold were reported.
  QVERIFY(sp.panel.messages.join(QLatin1Char('\n')).contains(QStringLiteral("line 3: gain -3.5 dB taken as -4 dB")));

  // Undo all the way back, then redo all the way forward.
  while (sp.w().CanUndo()) sp.w().Undo();
  QVERIFY(sp.InStep());
  while (sp.w().CanRedo()) sp.w().Redo();
  QVERIFY(sp.InStep());
}

void EditLinkTest::linkedStepsReachBothChannels() {
  SimPanel sp(20, kSelectLinked);
  QVERIFY(sp.Connect());
  sp.w().SelectPreset(0);
  sp.w().ToggleClearEq();
  const StepCase cases[] = {
      {"linked gain button", Nothing, [](SimPanel& s) { s.panel.SetValue(kGainButton, 3, 4); }},
      {"linked slot choice", Nothing, [](SimPanel& s) { s.w().SelectPreset(1); }},
      {"linked FBK", Nothing, [](SimPanel& s) { s.w().ToggleFbk(); }},
  };
  for (const StepCase& c : cases) {
    CheckStep(sp, c);
    if (QTest::currentTestFailed()) return;
  }
  QCOMPARE(HeldBy(sp.sim).bands[1], HeldBy(sp.sim).bands[0]);
}

void EditLinkTest::lockedBandStepsWaitAndReadBackClears() {
  SimPanel sp(30, kSelectA);
  QVERIFY(sp.Connect());
  sp.w().SelectPreset(1);
  sp.w().ToggleClearEq();
  sp.panel.SetValue(kGainButton, 0, 20);
  sp.w().SelectPreset(4);  // a capsule slot: editing locked
  QVERIFY(sp.InStep());
  QCOMPARE(sp.w().MenuAction(kMenuUndo)->text(), QStringLiteral("Undo choice of Capsule2"));
  sp.w().Undo();  // the slot choice is not a band step
  QVERIFY(sp.InStep());
  QCOMPARE(sp.w().shownPreset(), 1);
  // Back on Favorite1 with ClearEQ released: the band step waits.
  QVERIFY(sp.w().graph()->IsLocked());
  QVERIFY(!sp.w().CanUndo());
  QVERIFY(!sp.w().MenuAction(kMenuUndo)->isEnabled());
  QCOMPARE(sp.w().MenuAction(kMenuUndo)->text(), QStringLiteral("Undo band 1 gain"));
  sp.w().ToggleClearEq();
  QVERIFY(sp.w().CanUndo());

  // A read-back replaces the state and forgets the steps.
  sp.w().OnDisconnect();
  QVERIFY(sp.Connect());
  QCOMPARE(sp.w().history().UndoCount(), std::size_t{0});
  QCOMPARE(sp.w().history().RedoCount(), std::size_t{0});
  QVERIFY(!sp.w().MenuAction(kMenuUndo)->isEnabled());
}

QTEST_MAIN(EditLinkTest)
#include "EditLinkTest.moc"
