// The panel reconnecting on its own against the real simulator, stopped and
// started again, on a clock the test moves: the countdown, the attempts, no
// dialogs in between, the indicator lit again by the read-back, and edits
// made meanwhile asked about. Loopback 127.0.144.x, port 43143.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "LiveTestSupport.h"
#include "controls/CValueButton.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "log/CLinkLogDlg.h"
#include "sim/SimReplies.h"

using namespace km730s;
using namespace km730s::live;
using namespace km730s::panel_id;

namespace {

constexpr uint16_t kPort = 43143;
const Ipv4 kLocal{127, 0, 144, 1};

std::string Address(int host) { return "127.0.144." + std::to_string(host); }

PanelOptions Options() { return PanelAt(kLocal, kPort); }

QString Status(CPanelDlg& w) { return w.linkStatusLabel()->isHidden() ? QString() : w.linkStatusLabel()->text(); }

// Connected through the search with the switch on, the backoff without its
// jitter (1 s, 2 s, ...), and the read-back sent.
bool ConnectReconnecting(LivePanel& panel, const std::string& address) {
  panel.w().MenuAction(kMenuAutoReconnect)->trigger();
  if (!panel.w().AutoReconnect() || !ConnectThroughSearch(panel, address, kPort)) return false;
  panel.w().link()->SetReconnectBackoff(ReconnectBackoff([] { return 0.5; }));
  return QTest::qWaitFor([&] { return panel.w().link()->WaitUntilSent(0ms); }, kDeadlineMs);
}

// The receiver goes away; five silent seconds later the panel counts down.
bool LoseReceiver(LivePanel& panel, Simulator& sim, TestClock& clock) {
  sim.Stop();
  clock.Advance(5s);
  return QTest::qWaitFor([&] { return Status(panel.w()) == QStringLiteral("Reconnecting in 1 s"); }, kDeadlineMs);
}

}  // namespace

class ReconnectTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }

  void stoppedAndRestartedReceiverIsReconnected() {
    TestClock clock;
    Simulator sim(SimAt(Address(10), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(), &clock);
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectReconnecting(panel, Address(10)));
    QVERIFY(panel.settings->ReadAutoReconnect());
    QCOMPARE(Status(w), QString());

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(LoseReceiver(panel, sim, clock));
    QVERIFY(panel.Indicator(false, "Reconnect"));
    // The text has its room at the right of the menu bar.
    QLabel* label = w.linkStatusLabel();
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible() && label->width() >= label->sizeHint().width(), kDeadlineMs);
    QVERIFY(label->mapTo(w.menuBar(), QPoint(label->width(), 0)).x() <= w.menuBar()->width());
    // The first attempt finds nobody; the next one waits twice as long.
    clock.Advance(1s);
    QTRY_COMPARE_WITH_TIMEOUT(Status(w), QStringLiteral("Reconnecting..."), kDeadlineMs);
    clock.Advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(Status(w), QStringLiteral("Reconnecting in 2 s"), kDeadlineMs);

    QVERIFY(sim.Start());
    const std::size_t before = sim.ReceivedCount();
    clock.Advance(2s);
    QTRY_VERIFY_WITH_TIMEOUT(w.IsConnected() && panel.Indicator(true, "Connect"), kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(Status(w), QString(), kDeadlineMs);
    // The same receiver, read back in full: twenty preset requests.
    int presetRequests = 0;
    for (const ReceivedMessage& m : sim.Received()) presetRequests += m.index >= before && m.text.rfind("%Y,", 0) == 0;
    QCOMPARE(presetRequests, 20);
    QCOMPARE(w.link()->Receiver().AddressText(), Address(10));
    // No dialog between the first search and the reconnected link.
    QCOMPARE(panel.dialogsRun, 1);
    QVERIFY(panel.messages.empty());
  }

  // An edit while the panel waits to reconnect is not sent into the void; the
  // reconnect's read-back asks, and "send ours" puts it on the receiver.
  void editWhileReconnectingIsAskedAbout() {
    TestClock clock;
    Simulator sim(SimAt(Address(20), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(), &clock);
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectReconnecting(panel, Address(20)));
    QVERIFY(LoseReceiver(panel, sim, clock));

    w.SelectPreset(0);
    w.ToggleClearEq();
    auto* gain = w.ControlAs<CValueButton>(kGainButton + kColumnStep * 4);
    gain->SetValue(3);
    emit gain->valueChanged(gain->controlId(), 3);
    QVERIFY(w.offlineEdits().Tracking());

    QStringList questions;
    panel.onDialog = AnswerQuestion(QStringLiteral("Send ours"), &questions);
    QVERIFY(sim.Start());
    const std::size_t restarted = sim.ReceivedCount();
    clock.Advance(1s);
    QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, kDeadlineMs);
    QVERIFY2(questions.first().contains(QStringLiteral("band A5")), qPrintable(questions.first()));
    QTRY_COMPARE_WITH_TIMEOUT(sim.State().banks[0].liveBands[4].gainStep, int16_t{3}, kDeadlineMs);
    QCOMPARE(w.model().Bank(0).liveBands[4].gainStep, int16_t{3});
    // Nothing of the edit went out before the read-back: the band command
    // follows the twenty preset requests.
    std::size_t lastPresetRequest = 0, firstBand = 0;
    for (const ReceivedMessage& m : sim.Received()) {
      if (m.index < restarted) continue;
      if (m.text.rfind("%Y,", 0) == 0) lastPresetRequest = m.index;
      if (m.text.rfind("%E,", 0) == 0 && firstBand == 0) firstBand = m.index;
    }
    QVERIFY(firstBand > lastPresetRequest);
    QVERIFY(panel.messages.empty());
  }

  // A receiver that was only silent and speaks again before the attempt: the
  // edit held back meanwhile goes out then, and nothing is asked.
  void silentReceiverBackGetsTheHeldEdit() {
    TestClock clock;
    Simulator sim(SimAt(Address(40), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(), &clock);
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectReconnecting(panel, Address(40)));
    QVERIFY(LoseReceiver(panel, sim, clock));
    w.SelectPreset(0);
    w.ToggleClearEq();
    auto* gain = w.ControlAs<CValueButton>(kGainButton + kColumnStep * 1);
    gain->SetValue(9);
    emit gain->valueChanged(gain->controlId(), 9);
    const std::string held = BuildBandCommand(kDeviceAddress, 0, 1, w.model().Bank(0).liveBands[1], 0);

    // The receiver's address speaks again: a level report, then it
    // acknowledges what arrives.
    UdpSocket receiver;
    Ipv4 address{};
    QVERIFY(ParseIpv4(Address(40), address));
    QVERIFY(receiver.Open(address, kPort));
    const Endpoint panelEnd{kLocal, kPort};
    receiver.SendTo(panelEnd, sim::LevelReport(100, 100));
    std::optional<Datagram> got;
    QVERIFY(QTest::qWaitFor(
        [&] {
          got = receiver.Receive(0);
          return got && got->data.rfind("%E,", 0) == 0;
        },
        kDeadlineMs));
    QCOMPARE(got->data, held);
    receiver.SendTo(panelEnd, sim::BandAck(0, 1));
    QTRY_COMPARE_WITH_TIMEOUT(Status(w), QString(), kDeadlineMs);
    QVERIFY(!w.offlineEdits().Tracking());
    QCOMPARE(panel.dialogsRun, 1);
    QVERIFY(panel.messages.empty());
  }

  // Our menu items and the log window follow the language switch.
  void menuTextsInBothLanguages() {
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    w.ShowLinkLog();
    const auto texts = [&] {
      return QStringList{w.MenuAction(kMenuAutoReconnect)->text(), w.viewMenu()->title(),
                         w.MenuAction(kMenuLinkLog)->text(), w.linkLog()->windowTitle()};
    };
    QCOMPARE(texts(), (QStringList{"Reconnect automatically", "View", "Link Log", "Link Log"}));
    w.ToggleLanguage();
    QCOMPARE(texts(), (QStringList{"自动重新连接", "视图", "通信记录", "通信记录"}));
    w.ToggleLanguage();
    QCOMPARE(texts().first(), QStringLiteral("Reconnect automatically"));
  }

  // Off, a lost link stays lost: no countdown, the usual box when a connect fails.
  void switchedOffNothingHappensByItself() {
    TestClock clock;
    Simulator sim(SimAt(Address(30), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(), &clock);
    CPanelDlg& w = panel.w();
    QVERIFY(!w.AutoReconnect());
    QVERIFY(ConnectThroughSearch(panel, Address(30), kPort));
    sim.Stop();
    clock.Advance(5s);
    QTRY_VERIFY_WITH_TIMEOUT(panel.Indicator(false, "Disconnect"), kDeadlineMs);
    const std::size_t received = sim.ReceivedCount();
    clock.Advance(60s);
    LivePanel::Drain();
    w.link()->Tick();
    QCOMPARE(Status(w), QString());
    QCOMPARE(sim.ReceivedCount(), received);
    QVERIFY(w.IsConnected());  // as before: silence alone leaves the link up
  }
};

QTEST_MAIN(ReconnectTest)
#include "ReconnectTest.moc"
