// The main window talking to a simulated receiver on loopback: what each
// editing path sends, in which order.
#include <QtTest>
#include <string>
#include <vector>

#include "LinkedPanel.h"
#include "controls/CFader.h"
#include "controls/CValueButton.h"
#include "eq/PresetFile.h"

using namespace km730s;
using namespace km730s::panel_id;
using namespace std::chrono_literals;

namespace {

// This program's own loopback addresses and port, apart from other tests.
const LinkPlace kPlace{{127, 0, 62, 1}, "127.0.62.", 39261};

}  // namespace

// Each test gives its simulator its own last octet and follows one pattern: note the log position,
// act on the window, then compare the logged commands with texts built from the window's own
// model. Commands() returns once enough texts are there, so a surplus message already logged also
// fails the comparison.
class WindowLinkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kPlace.local); }
  void editSendsTheBandOfEachAddressedChannel();
  void slotChoiceSendsTenBands();
  void linkingSendsItsSequenceBetweenReportSwitches();
  void openedFileSendsEverything();
  void channelGainAndFbk();
  void closeSwitchesReportsOff();
};

void WindowLinkTest::editSendsTheBandOfEachAddressedChannel() {
  for (int selection : {1, 3}) {
    // Last octet 11 for channel A and 13 for the linked view, so the two rounds use different
    // simulator addresses.
    LinkedPanel lp(kPlace, 10 + selection, selection);
    QVERIFY(lp.Connect());
    CPanelDlg& w = *lp.panel.window;
    Unlock(w, 1);
    std::size_t from = lp.sim.ReceivedCount();
    lp.Commands(from, 10 * (selection == 3 ? 2 : 1));  // the slot choice's bands
    // Taken again after the wait, so that the slot choice's bands stay out of the list compared
    // with the edit's.
    from = lp.sim.ReceivedCount();
    const int16_t bBefore = lp.sim.State().banks[1].liveBands[2].gainStep;
    auto* gain = lp.panel.Get<CValueButton>(kGainButton + kColumnStep * 2);
    gain->SetValue(27);
    // The signal is emitted by hand in place of the user's input. The expected texts are built
    // afterwards, from the model as the edit left it.
    emit gain->valueChanged(gain->controlId(), 27);
    std::vector<std::string> want = {Band(w.model(), 0, 2)};
    if (selection == 3) want.push_back(Band(w.model(), 1, 2));
    QCOMPARE(lp.Commands(from, want.size()), want);
    // The log shows only that the message came in; this polls until the simulator has taken the
    // value over.
    QTRY_COMPARE_WITH_TIMEOUT(lp.sim.State().banks[0].liveBands[2].gainStep, int16_t{27}, 10000);
    if (selection == 1) QCOMPARE(lp.sim.State().banks[1].liveBands[2].gainStep, bBefore);
  }
}

void WindowLinkTest::slotChoiceSendsTenBands() {
  LinkedPanel lp(kPlace, 20, 1);
  QVERIFY(lp.Connect());
  CPanelDlg& w = *lp.panel.window;
  const std::size_t from = lp.sim.ReceivedCount();
  w.SelectPreset(4);
  std::vector<std::string> want;
  // All ten bands are expected, also the three that have no controls in the window.
  for (int b = 0; b < kBands; ++b) want.push_back(Band(w.model(), 0, b));
  QCOMPARE(lp.Commands(from, want.size()), want);
  QTRY_VERIFY_WITH_TIMEOUT(lp.sim.State().banks[0].liveBands == w.model().Bank(0).liveBands, 10000);
}

void WindowLinkTest::linkingSendsItsSequenceBetweenReportSwitches() {
  LinkedPanel lp(kPlace, 30, 1);
  QVERIFY(lp.Connect());
  CPanelDlg& w = *lp.panel.window;
  // Unequal gains, so that B's gain message shows whether linking copied A's 6 over B's 0.
  w.model().link.gain = {6, 0};
  const std::size_t from = lp.sim.ReceivedCount();
  w.SelectChannel(3);
  std::vector<std::string> want = {BuildReportSwitch(kDeviceAddress, false)};
  for (const std::string& text : BothChannels(w.model())) want.push_back(text);
  want.push_back(BuildReportSwitch(kDeviceAddress, true));
  // Ten bands for two channels, two feedback and two gain messages make 24; the two report
  // switches make it 26.
  QCOMPARE(want.size(), std::size_t{26});
  QCOMPARE(lp.Commands(from, want.size()), want);
}

void WindowLinkTest::openedFileSendsEverything() {
  LinkedPanel lp(kPlace, 40, 2);
  QVERIFY(lp.Connect());
  CPanelDlg& w = *lp.panel.window;
  EqModel other;
  other.InitFactoryPresets();
  other.SyncFromReference();
  other.link.gain = {4, 9};
  other.link.feedback = {0, 1};
  const QString path = lp.panel.dir.filePath(QStringLiteral("other.dat"));
  QVERIFY(SaveFile(other, path.toStdString()));
  lp.panel.nextOpen = path;
  const std::size_t from = lp.sim.ReceivedCount();
  w.OnOpenFile();
  // Both channels are expected although the window shows only B, and here without report switches
  // around them.
  const std::vector<std::string> want = BothChannels(w.model());
  QCOMPARE(want.size(), std::size_t{24});
  QCOMPARE(lp.Commands(from, want.size()), want);
  QTRY_COMPARE_WITH_TIMEOUT(lp.sim.State().gain[1], 9, 10000);
}

void WindowLinkTest::channelGainAndFbk() {
  LinkedPanel lp(kPlace, 50, 2);
  QVERIFY(lp.Connect());
  CPanelDlg& w = *lp.panel.window;
  const std::size_t from = lp.sim.ReceivedCount();
  auto* fader = lp.panel.Get<CFader>(kChannelFaderB);
  // Dragging sends nothing, the release sends one gain message for channel B.
  fader->SetPos(12);
  emit fader->faderMoved(kChannelFaderB, 12);
  emit fader->faderSet(kChannelFaderB, 12);
  // The expected texts are built after this toggle, so the feedback message must carry the new
  // state.
  w.ToggleFbk();
  const std::vector<std::string> want = {Gain(w.model(), 1), Feedback(w.model(), 1)};
  QCOMPARE(lp.Commands(from, want.size()), want);
}

void WindowLinkTest::closeSwitchesReportsOff() {
  LinkedPanel lp(kPlace, 60, 1);
  QVERIFY(lp.Connect());
  const std::size_t from = lp.sim.ReceivedCount();
  // The spy has to exist before close(), or it could miss the signal.
  QSignalSpy finished(lp.panel.window.get(), &CPanelDlg::closeFinished);
  lp.panel.window->close();
  QVERIFY(finished.wait(10000));
  QCOMPARE(lp.Commands(from, 1), std::vector<std::string>{BuildReportSwitch(kDeviceAddress, false)});
  QVERIFY(!lp.panel.window->IsConnected());
}

QTEST_MAIN(WindowLinkTest)
#include "WindowLinkTest.moc"
