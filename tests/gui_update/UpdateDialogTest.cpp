// The update dialog's refusals and its end during a transfer, with a
// simulator on 127.0.74.2, port 41074.
#include <QCoreApplication>
#include <QProgressBar>
#include <chrono>

#include "UpdateTestSupport.h"
#include "controls/CSkinButton.h"

using namespace km730s;
using namespace km730s::test;

namespace {
// Runs CUpdateDlg through UpdateRig, which supplies the simulator, the file name and a record of
// the message boxes. A refused start, by a taken port or a cancelled file dialog, is settled
// inside the Update call; a missing file is reported later through the event loop. Ending the
// dialog mid-transfer must leave no message and no signal behind. The cases share one address and
// port, so each has to release the port for the next.
constexpr int kSubnet = 74;
constexpr uint16_t kPort = 41074;
}  // namespace

class UpdateDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // While another socket (the main link) holds the port, Update says so and
  // asks for no file.
  void takenPortReportsWinsockError() {
    // The dialog's hooks point into the rig, so in each case the rig is declared first and
    // outlives the dialog.
    UpdateRig rig(kSubnet, kPort);
    UdpSocket link;
    QVERIFY(link.Open(rig.Local(), kPort));
    auto dialog = rig.MakeDialog("unused.bin");
    QSignalSpy finished(dialog.get(), &CUpdateDlg::updateFinished);
    dialog->UpdateButton()->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog->Outcome(), UpdateOutcome::kSocketError);
    QCOMPARE(rig.fileDialogs, 0);
    QVERIFY(!dialog->Transferring());
    QCOMPARE(rig.messages.size(), std::size_t{1});
    QCOMPARE(rig.messages[0].title, QString("Warming"));
    QCOMPARE(rig.messages[0].text, QString("Winsock error!"));
  }

  void cancelledFileDialogShowsNothing() {
    UpdateRig rig(kSubnet, kPort);
    QVERIFY(rig.StartSim());
    auto dialog = rig.MakeDialog(QString());
    dialog->OnUpdate();
    QCOMPARE(rig.fileDialogs, 1);
    QCOMPARE(dialog->Outcome(), UpdateOutcome::kCancelledFile);
    QVERIFY(!dialog->Transferring());
    QVERIFY(rig.messages.empty());
    // A zero timeout only looks at what has already arrived.
    QVERIFY(!rig.sim->WaitForPrefix("%S", std::chrono::milliseconds(0)));
    UdpSocket after;
    QVERIFY(after.Open(rig.Local(), kPort));
  }

  void missingFileFails() {
    UpdateRig rig(kSubnet, kPort);
    auto dialog = rig.MakeDialog("/nonexistent/image.bin");
    QSignalSpy finished(dialog.get(), &CUpdateDlg::updateFinished);
    dialog->OnUpdate();
    // wait() counts only signals emitted after it starts, so this relies on OnUpdate() returning
    // before the failure is signalled.
    QVERIFY(finished.wait(kTransferDeadlineMs));
    QCOMPARE(dialog->Outcome(), UpdateOutcome::kFailed);
    QCOMPARE(rig.messages.size(), std::size_t{1});
    QCOMPARE(rig.messages[0].text, QString("update fail"));
  }

  // Closing or destroying the dialog mid-transfer cancels the worker and
  // joins it: nothing it queued is shown afterwards, and the port is free.
  void endingTheDialogStopsTheTransfer_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
  }

  void endingTheDialogStopsTheTransfer() {
    QFETCH(bool, destroy);
    UpdateRig rig(kSubnet, kPort);
    QVERIFY(rig.StartSim());
    const std::size_t before = rig.sim->ReceivedCount();
    auto dialog = rig.MakeDialog(rig.WriteImage(TestImage(5000)));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy finished(dialog.get(), &CUpdateDlg::updateFinished);
    dialog->UpdateButton()->click();
    QVERIFY(dialog->Transferring());
    // Makes sure the transfer has reached the simulator before the dialog is ended; the silence of
    // about 5 s after the start reply keeps it running meanwhile.
    QVERIFY(rig.sim->WaitForPrefix("%S", std::chrono::milliseconds(kTransferDeadlineMs), before));

    if (destroy) {
      dialog.reset();
    } else {
      dialog->close();
      QVERIFY(!dialog->isVisible());
      QVERIFY(!dialog->Transferring());
    }
    // Gives anything the worker queued a chance to arrive, so the empty message list and signal
    // count mean something.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(rig.messages.empty());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(rig.sim->CompletedTransfers(), 0);
    UdpSocket after;
    QVERIFY(after.Open(rig.Local(), kPort));
  }
};

QTEST_MAIN(UpdateDialogTest)
#include "UpdateDialogTest.moc"
