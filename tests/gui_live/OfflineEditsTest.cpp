// Edits made while the link is down, against the real simulator: the
// reconnect's read-back asks once, and each answer leaves the receiver and
// the window with what it says. Loopback 127.0.141.x, port 43141.
#include "LiveTestSupport.h"
#include "controls/CValueButton.h"

using namespace km730s;
using namespace km730s::live;
using namespace km730s::panel_id;

namespace {

constexpr uint16_t kPort = 43141;
const Ipv4 kLocal{127, 0, 141, 1};

std::string Address(int host) { return "127.0.141." + std::to_string(host); }

PanelOptions Options() { return PanelAt(kLocal, kPort); }

bool WaitUntilSent(CPanelDlg& w) {
  return QTest::qWaitFor([&] { return w.link()->WaitUntilSent(0ms); }, kDeadlineMs);
}

}  // namespace

class OfflineEditsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }

  void eachAnswerDoesWhatItSays_data() {
    QTest::addColumn<bool>("sendOurs");
    QTest::addColumn<int>("host");
    QTest::newRow("send ours") << true << 10;
    QTest::newRow("keep the receiver's") << false << 11;
  }

  void eachAnswerDoesWhatItSays() {
    QFETCH(bool, sendOurs);
    QFETCH(int, host);
    Simulator sim(SimAt(Address(host), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectThroughSearch(panel, Address(host), kPort));
    QVERIFY(WaitUntilSent(w));
    const SimulatorState before = sim.State();

    // The link goes down; the user edits band 3 of A and switches FBK on,
    // while the receiver's own front panel changes B's gain.
    w.MenuAction(kMenuDisconnect)->trigger();
    QVERIFY(!w.IsConnected());
    // Once the link has stopped listening, the receiver's notices no longer reach the window.
    QVERIFY(QTest::qWaitFor([&] { return !w.link()->Bookkeeping().running; }, kDeadlineMs));
    LivePanel::Drain();
    w.SelectPreset(0);
    w.ToggleClearEq();
    auto* gain = w.ControlAs<CValueButton>(kGainButton + kColumnStep * 2);
    const int ours = before.banks[0].liveBands[2].gainStep == 27 ? 24 : 27;
    gain->SetValue(ours);
    emit gain->valueChanged(gain->controlId(), ours);
    w.ToggleFbk();
    QVERIFY(sim.Execute("gain B 12"));

    QStringList questions;
    const QString answer = QString::fromUtf8(sendOurs ? "Send ours" : "Keep the receiver's");
    panel.onDialog = AnswerQuestion(answer, &questions, OpenRow(QString::fromStdString(Address(host))));
    w.MenuAction(kMenuConnect)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !questions.isEmpty(); }, kDeadlineMs));
    QVERIFY2(questions.first().contains(QStringLiteral("band A3")), qPrintable(questions.first()));
    QVERIFY2(questions.first().contains(QStringLiteral("FBK of A")), qPrintable(questions.first()));
    QVERIFY2(!questions.first().contains(QStringLiteral("gain of B")), qPrintable(questions.first()));
    const std::size_t afterAnswer = sim.ReceivedCount();
    QVERIFY(WaitUntilSent(w));

    const int16_t want = sendOurs ? static_cast<int16_t>(ours) : before.banks[0].liveBands[2].gainStep;
    QTRY_COMPARE_WITH_TIMEOUT(sim.State().banks[0].liveBands[2].gainStep, want, kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim.State().feedback[0], sendOurs ? 1 : before.feedback[0], kDeadlineMs);
    // What the user did not touch stays the receiver's either way.
    QCOMPARE(sim.State().gain[1], 12);
    QCOMPARE(w.model().link.gain[1], 12);
    // The window shows what the receiver now holds.
    QCOMPARE(w.model().Bank(0).liveBands[2].gainStep, want);
    QCOMPARE(gain->GetValue(), int(want));
    QCOMPARE(int(w.model().link.feedback[0]), sim.State().feedback[0]);
    QCOMPARE(w.ControlAs<CSkinButton>(kFbk)->GetCheck(), sim.State().feedback[0]);
    if (!sendOurs) {
      // Keeping the receiver's sends nothing of ours.
      for (const ReceivedMessage& m : sim.Received()) {
        if (m.index >= afterAnswer) QVERIFY2(m.text.rfind("%E,", 0) != 0, m.text.c_str());
      }
    }
    QCOMPARE(questions.size(), 1);
    QVERIFY(!w.offlineEdits().Tracking());
  }

  // A read-back that finds nothing changed asks nothing, and a first connect
  // never asks whatever the model held before.
  void noEditsNoQuestion() {
    Simulator sim(SimAt(Address(20), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    w.ToggleFbk();  // before any link: not an offline edit
    QVERIFY(ConnectThroughSearch(panel, Address(20), kPort));
    QVERIFY(WaitUntilSent(w));
    w.MenuAction(kMenuDisconnect)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !w.link()->Bookkeeping().running; }, kDeadlineMs));
    QVERIFY(sim.Execute("gain A 7"));  // only the receiver changed
    QVERIFY(ConnectThroughSearch(panel, Address(20), kPort));
    QVERIFY(WaitUntilSent(w));
    QCOMPARE(panel.dialogsRun, 2);  // the two searches, no question
    QCOMPARE(w.model().link.gain[0], 7);
    QVERIFY(!w.offlineEdits().Tracking());
  }
};

QTEST_MAIN(OfflineEditsTest)
#include "OfflineEditsTest.moc"
