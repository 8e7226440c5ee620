// A whole transfer to a simulator on 127.0.72.2, port 41072: the progress bar
// moves block by block, a second Update press changes nothing, and the
// simulator ends up with the file's bytes.
#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>

#include "UpdateTestSupport.h"
#include "controls/CSkinButton.h"

using namespace km730s;
using namespace km730s::test;

class UpdateTransferTest : public QObject {
  Q_OBJECT

 private slots:
  void transfersTheImage() {
    UpdateRig rig(72, 41072);
    QVERIFY(rig.StartSim());
    // 2500 bytes: three blocks, the checksum inside the last.
    const std::vector<uint8_t> image = TestImage(2500);
    const QString path = rig.WriteImage(image);
    QVERIFY(!path.isEmpty());

    auto dialog = rig.MakeDialog(path);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->windowTitle(), QString("Update"));
    QSignalSpy finished(dialog.get(), &CUpdateDlg::updateFinished);
    QList<int> positions;
    connect(dialog->Progress(), &QProgressBar::valueChanged, this, [&](int value) { positions << value; });

    dialog->UpdateButton()->click();
    QVERIFY(dialog->Transferring());
    QCOMPARE(rig.fileDialogs, 1);

    // A second press while the transfer runs is ignored.
    dialog->UpdateButton()->click();
    QCOMPARE(rig.fileDialogs, 1);
    QVERIFY(rig.messages.empty());

    QTRY_VERIFY_WITH_TIMEOUT(dialog->Progress()->value() >= 1, kTransferDeadlineMs);
    const QString shot = QDir(QCoreApplication::applicationDirPath()).filePath("update-dialog.png");
    QVERIFY(dialog->grab().save(shot));

    QVERIFY(finished.wait(kTransferDeadlineMs));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog->Outcome(), UpdateOutcome::kSucceeded);
    QVERIFY(!dialog->Transferring());
    QCOMPARE(rig.messages.size(), std::size_t{1});
    QCOMPARE(rig.messages[0].title, QString("Warming"));
    QCOMPARE(rig.messages[0].text, QString("Update successfully"));

    QCOMPARE(dialog->Progress()->maximum(), 3);
    QCOMPARE(dialog->Progress()->value(), 3);
    positions.removeAll(0);
    QCOMPARE(positions, (QList<int>{1, 2, 3}));

    QCOMPARE(rig.sim->CompletedTransfers(), 1);
    const auto received = rig.sim->LastImage();
    QVERIFY(received.has_value());
    QVERIFY(*received == image);

    // The socket was released: the port can be bound again.
    UdpSocket after;
    QVERIFY(after.Open(rig.Local(), rig.Port()));
  }
};

QTEST_MAIN(UpdateTransferTest)
#include "UpdateTransferTest.moc"
