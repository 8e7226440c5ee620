// Update Device from the window's menu, and the address change of the OK
// button beside the address field. Loopback 127.0.82.x, port 41082.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>

#include "LiveTestSupport.h"
#include "app/CAddressEdit.h"
#include "link/Frame.h"
#include "update/CUpdateDlg.h"

using namespace km730s;
using namespace km730s::live;
using namespace km730s::panel_id;

namespace {

// The tests drive the real window and a Simulator over loopback, first through the update dialog
// and then through the address field with its OK button. All share this port and the panel's local
// address, and each takes receiver host numbers of its own: 2, 10, 20 to 21, 30 to 31. Modal
// dialogs are answered inside the hooks of LivePanel, so their outcome shows up afterwards in
// `messages`, in the window and in the simulator. The address changes need an open link first.
constexpr uint16_t kPort = 41082;
const Ipv4 kLocal{127, 0, 82, 1};
// The transfer waits about 5 s of silence after its start reply.
constexpr int kTransferDeadlineMs = 90000;

std::string Address(int host) { return "127.0.82." + std::to_string(host); }

// Unlike PanelAt, this also names the receiver. The transfer test never connects, so the option is
// its only source for the target address.
PanelOptions Options(int receiverHost) {
  PanelOptions options;
  options.local = kLocal;
  options.port = kPort;
  options.receiver = QString::fromStdString(Address(receiverHost));
  return options;
}

// Byte i is (i * 31 + 7) mod 256, giving 7, 38, 69 and so on; i = 9 gives 286, stored as 30. The
// pattern is the same on every run and repeats after 256 bytes.
std::vector<uint8_t> Image(std::size_t bytes) {
  std::vector<uint8_t> image(bytes);
  for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>((i * 31 + 7) & 0xFF);
  return image;
}

// Opens the link directly, without a dialog, so `dialogsRun` and `onDialog` stay untouched. A
// malformed address or a refused open returns false at once; otherwise both the connected state
// and the lit indicator must arrive before the deadline.
bool OpenAndWait(LivePanel& panel, const std::string& address) {
  Ipv4 receiver{};
  if (!ParseIpv4(address, receiver) || !panel.w().OpenLink(receiver)) return false;
  return QTest::qWaitFor([&] { return panel.w().IsConnected() && panel.Indicator(true, "Connect"); }, kDeadlineMs);
}

// Presses Update and waits for its result; grabs the dialog once blocks move.
std::function<int(QDialog&)> PressUpdate(QString grabTo = {}) {
  // `grabTo` is captured by value because the returned function outlives this call. The
  // static_cast does no check, so the hook may only be installed where the next dialog is the
  // update dialog.
  return [grabTo](QDialog& dialog) {
    auto& update = static_cast<CUpdateDlg&>(dialog);
    // The spy has to exist before the click: a result emitted during the click itself would
    // otherwise go uncounted.
    QSignalSpy finished(&update, &CUpdateDlg::updateFinished);
    update.UpdateButton()->click();
    // A finished update also ends this wait, so one that fails before progress reaches 2 does not
    // use up the whole deadline.
    if (!grabTo.isEmpty() &&
        QTest::qWaitFor([&] { return update.Progress()->value() >= 2 || finished.count() > 0; }, kTransferDeadlineMs)) {
      update.grab().save(grabTo);
    }
    // A missing result only warns here; the dialog is still closed and the calling test's
    // comparisons decide.
    if (!QTest::qWaitFor([&] { return finished.count() > 0; }, kTransferDeadlineMs)) qWarning("no update result");
    update.accept();
    return update.result();
  };
}

}  // namespace

class LiveUpdateTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }

  void updateTransfersAnImage() {
    SimulatorOptions options = SimAt(Address(2), kPort);
    options.noReports = true;
    Simulator sim(options);
    QVERIFY(sim.Start());
    LivePanel panel(Options(2));
    const std::vector<uint8_t> image = Image(6000);
    panel.imagePath = panel.dir.filePath(QStringLiteral("image.bin"));
    {
      // The inner scope destroys the QFile, which flushes and closes it, before the update reads
      // the path.
      QFile file(panel.imagePath);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    }
    panel.onDialog = PressUpdate(QDir(QCoreApplication::applicationDirPath()).filePath("update-dialog.png"));
    panel.w().MenuAction(kMenuUpdate)->trigger();
    QCOMPARE(panel.dialogsRun, 1);
    QCOMPARE(panel.Count(QStringLiteral("Update successfully")), 1);
    QCOMPARE(panel.messages.back().title, QStringLiteral("Warming"));
    QCOMPARE(sim.CompletedTransfers(), 1);
    // Comparing optionals fails both when no image arrived and when a byte or the length differs.
    QCOMPARE(sim.LastImage(), std::optional<std::vector<uint8_t>>(image));
  }

  void updateWhileConnectedReportsWinsockError() {
    Simulator sim(SimAt(Address(10), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(10));
    QVERIFY(OpenAndWait(panel, Address(10)));
    // No such file is created. Exactly one message in total, the one counted below, shows that the
    // update stopped without complaining about the file.
    panel.imagePath = QStringLiteral("never-asked.bin");
    panel.onDialog = PressUpdate();
    panel.w().MenuAction(kMenuUpdate)->trigger();
    QCOMPARE(panel.Count(QStringLiteral("Winsock error!")), 1);
    QCOMPARE(panel.messages.size(), std::size_t{1});
    QCOMPARE(sim.CompletedTransfers(), 0);
    QVERIFY(panel.w().IsConnected());
  }

  void addressChangeMovesTheReceiver() {
    Simulator sim(SimAt(Address(20), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(20));
    CPanelDlg& w = panel.w();
    CSkinButton* ok = panel.Button(kApplyAddress);
    QVERIFY(!ok->isVisible());
    w.show();
    ok->show();  // the window never shows it itself
    ok->click();
    QCOMPARE(panel.messages.back().text, QStringLiteral("Please connect software."));

    QVERIFY(ConnectThroughSearch(panel, Address(20), kPort));
    panel.messages.clear();
    w.ControlAs<CAddressEdit>(kAddress)->SetAddress(Ipv4{127, 0, 82, 21});
    // Taken before the click, so the wait below starts after the messages already received and an
    // earlier "%L," cannot satisfy it.
    const std::size_t from = sim.ReceivedCount();
    ok->click();
    const auto sent = sim.WaitForPrefix("%L,", 10s, from);
    QVERIFY(sent.has_value());
    QVERIFY2(sent->text.rfind("%L,01,127.000.082.021:41082,KM-RX01,KM-730S,", 0) == 0, sent->text.c_str());
    QTRY_COMPARE_WITH_TIMEOUT(panel.Count(QStringLiteral("IP changed successfully, please reconnect software")), 1,
                              kDeadlineMs);
    QCOMPARE(panel.messages.back().title, QStringLiteral("Warming"));
    QVERIFY(panel.Indicator(false, "Disconnect"));
    QVERIFY(!w.IsConnected());
    // The window already holds the new address while disconnected, and the simulator has moved to
    // it too, so both ends agree before any reconnect.
    QCOMPARE(w.receiverAddress(), QStringLiteral("127.0.82.21"));
    QCOMPARE(w.linkPort(), kPort);
    QCOMPARE(sim.CurrentEndpoint().address, (Ipv4{127, 0, 82, 21}));
  }

  void addressChangeTimesOut() {
    TestClock clock;
    Simulator sim(SimAt(Address(30), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options(30), &clock);
    CPanelDlg& w = panel.w();
    QVERIFY(OpenAndWait(panel, Address(30)));
    sim.Stop();  // the reply never comes
    w.ControlAs<CAddressEdit>(kAddress)->SetAddress(Ipv4{127, 0, 82, 31});
    CSkinButton* ok = panel.Button(kApplyAddress);
    w.show();
    ok->show();
    ok->click();
    // The first click's change is still pending, so the second is refused with a message.
    ok->click();
    QCOMPARE(panel.Count(QStringLiteral("Already Setting IP.")), 1);

    const QString error = QStringLiteral("Change ip error");
    // Exactly 20 s must not yet count as a timeout; the further second below takes the wait to 21
    // s, which must. Tick makes the link look at the moved clock, and Drain delivers queued
    // events, without which the zero count would prove nothing.
    clock.Advance(20s);
    w.link()->Tick();
    LivePanel::Drain();
    QCOMPARE(panel.Count(error), 0);
    clock.Advance(1s);
    w.link()->Tick();
    QTRY_COMPARE_WITH_TIMEOUT(panel.Count(error), 1, kDeadlineMs);
    QCOMPARE(panel.messages.back().title, QStringLiteral("Warming"));
    // The link stays online with the old address, and a new change may start.
    QVERIFY(w.IsConnected());
    QCOMPARE(w.receiverAddress(), QStringLiteral("127.0.82.30"));
    // The count stays at 1 after this third click, which shows that the timeout cleared the
    // pending change.
    ok->click();
    QCOMPARE(panel.Count(QStringLiteral("Already Setting IP.")), 1);
  }
};

// The class is declared in a .cpp file, so its moc output has to be included below for the slots
// to be found.
QTEST_MAIN(LiveUpdateTest)
#include "LiveUpdateTest.moc"
