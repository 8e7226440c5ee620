// A simulator on 127.0.73.2, port 41073, that never answers block 1: the
// transfer stops there and "update fail" is shown.
#include <QProgressBar>

#include "UpdateTestSupport.h"
#include "controls/CSkinButton.h"

using namespace km730s;
using namespace km730s::test;

class UpdateFailTest : public QObject {
  Q_OBJECT

 private slots:
  void missingBlockReplyFails() {
    SimulatorOptions options;
    options.failBlock = 1;
    UpdateRig rig(73, 41073, options);
    QVERIFY(rig.StartSim());
    auto dialog = rig.MakeDialog(rig.WriteImage(TestImage(3000)));
    QSignalSpy finished(dialog.get(), &CUpdateDlg::updateFinished);

    dialog->OnUpdate();
    QVERIFY(finished.wait(kTransferDeadlineMs));
    QCOMPARE(dialog->Outcome(), UpdateOutcome::kFailed);
    QCOMPARE(rig.messages.size(), std::size_t{1});
    QCOMPARE(rig.messages[0].title, QString("Warming"));
    QCOMPARE(rig.messages[0].text, QString("update fail"));
    // Block 0 went through, block 1 did not, and no end message followed.
    QCOMPARE(dialog->Progress()->value(), 1);
    QCOMPARE(rig.sim->CompletedTransfers(), 0);
    QVERIFY(!rig.sim->WaitForPrefix("%U", std::chrono::milliseconds(0)));
  }
};

QTEST_MAIN(UpdateFailTest)
#include "UpdateFailTest.moc"
