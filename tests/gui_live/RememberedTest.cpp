// Receivers remembered in the profile and opened by address, against real
// simulators: listed (marked) before any sweep, unmarked when they answer,
// opened by a typed address with a status request and no sweep, and kept up
// to ten with their name and model. Loopback 127.0.142.x (the panel's /24)
// and 127.0.143.x (another subnet), port 43142.
#include <QLineEdit>

#include "LiveTestSupport.h"
#include "search/RememberedReceivers.h"

using namespace km730s;
using namespace km730s::live;

namespace {

// The tests seed the profile or the dialog with receivers, let a hook act as the user inside the
// search dialog, and check the rows, the marks and what the simulator received. Hooks copy what
// they see into locals, which are checked once the menu action has returned. The table behind
// CSearchDlg::LastTable() is shared by the whole process, so tests that go through Connect empty
// it first. The last test works on the list function and the profile directly.
constexpr uint16_t kPort = 43142;
const Ipv4 kLocal{127, 0, 142, 1};
const std::string kFar = "127.0.143.7";    // outside the swept /24
const std::string kGone = "127.0.143.99";  // remembered, nobody there

PanelOptions Options() { return PanelAt(kLocal, kPort); }

// Returns column 0 from top to bottom, so comparing the result checks the order of the rows as
// well as their presence.
QStringList Addresses(const CSearchDlg& dialog) {
  QStringList rows;
  for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i) rows << dialog.List()->topLevelItem(i)->text(0);
  return rows;
}

// True also when nothing was received at all, so a caller must first show that some message
// arrived.
bool NoDiscoveryRequest(const Simulator& sim) {
  for (const ReceivedMessage& m : sim.Received()) {
    if (m.text.rfind("%L,", 0) == 0) return false;
  }
  return true;
}

}  // namespace

class RememberedTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }

  void listedAtStartAndOpenedByAddress() {
    SimulatorOptions options = SimAt(kFar, kPort);
    options.name = "FAR-RX";
    Simulator sim(options);
    QVERIFY(sim.Start());
    // Clears rows left by an earlier test, so that whatever the dialog lists can only come from
    // the profile.
    RememberReceivers({});
    LivePanel panel(Options());
    panel.settings->WriteReceivers({Row(kFar, kPort, "FAR-RX", "KM-730S"), Row(kGone, kPort, "OLD-RX", "KM-730S")});

    QStringList listed;
    // Both start at the value that fails the checks, so a hook that never ran cannot pass.
    bool bothMarked = false, searching = true;
    // The hook only records: QVERIFY and QCOMPARE leave with a plain `return;`, which does not
    // compile in a lambda returning int. It captures locals by reference and so must run before
    // this test returns.
    panel.onDialog = [&](QDialog& dialog) {
      auto& search = static_cast<CSearchDlg&>(dialog);
      // The rows, marks and search state are read before anything is typed or clicked, so they
      // show the dialog as it opened.
      listed = Addresses(search);
      bothMarked = search.IsMarked(QString::fromStdString(kFar)) && search.IsMarked(QString::fromStdString(kGone));
      searching = search.Searching();
      search.AddressField()->setText(QString::fromStdString(kFar));
      search.Button(CSearchDlg::kIdOpenAddress)->click();
      return search.result();
    };
    panel.w().MenuAction(kMenuConnect)->trigger();
    QCOMPARE(listed, (QStringList{QString::fromStdString(kFar), QString::fromStdString(kGone)}));
    QVERIFY(bothMarked);
    QVERIFY(!searching);

    QTRY_VERIFY_WITH_TIMEOUT(panel.w().IsConnected() && panel.Indicator(true, "Connect"), kDeadlineMs);
    // No waiting time is needed: the lit indicator depends on a status reply, so the request has
    // already arrived. It also gives the next check a received message to stand on.
    QVERIFY(sim.WaitForPrefix("%Z,", 0ms));
    QVERIFY(NoDiscoveryRequest(sim));
    QCOMPARE(panel.w().receiverAddress(), QString::fromStdString(kFar));
    QCOMPARE(panel.w().model().link.Name(), std::string("FAR-RX"));
    // The opened receiver comes first in the profile, with its name and model.
    const std::vector<DeviceEntry> stored = panel.settings->ReadReceivers();
    // Still two entries: opening a known address updates its row instead of adding another.
    QCOMPARE(stored.size(), std::size_t{2});
    QCOMPARE(stored[0], Row(kFar, kPort, "FAR-RX", "KM-730S"));
    QCOMPARE(stored[1].address, kGone);
    QVERIFY(panel.messages.empty());
  }

  // The sweep asks remembered receivers outside the /24 as well: the one that
  // answers loses its mark, the one that does not keeps it.
  void searchUnmarksWhoAnswers() {
    Simulator sim(SimAt(kFar, kPort));
    QVERIFY(sim.Start());
    RememberReceivers({});
    LivePanel panel(Options());
    // The silent receiver is stored first, so the list check at the end also shows that an answer
    // does not move a row upwards.
    panel.settings->WriteReceivers({Row(kGone, kPort, "OLD-RX", "KM-730S"), Row(kFar, kPort, "FAR-RX", "KM-730S")});
    bool answeredUnmarked = false, goneMarked = false;
    QStringList listed;
    panel.onDialog = [&](QDialog& dialog) {
      auto& search = static_cast<CSearchDlg&>(dialog);
      // The wait that follows ends when the sweep is over or the far receiver loses its mark,
      // whichever comes first; the values read after it tell which receiver answered.
      search.Button(CSearchDlg::kIdSearch)->click();
      (void)QTest::qWaitFor([&] { return !search.Searching() || !search.IsMarked(QString::fromStdString(kFar)); },
                            kDeadlineMs);
      answeredUnmarked = !search.IsMarked(QString::fromStdString(kFar));
      goneMarked = search.IsMarked(QString::fromStdString(kGone));
      listed = Addresses(search);
      // Closes the dialog without opening a receiver, so no link is left behind.
      search.OnOffline();
      return search.result();
    };
    panel.w().MenuAction(kMenuConnect)->trigger();
    QVERIFY(answeredUnmarked);
    QVERIFY(goneMarked);
    QCOMPARE(listed, (QStringList{QString::fromStdString(kGone), QString::fromStdString(kFar)}));
  }

  void badAddressIsRefused() {
    LivePanel panel(Options());
    RememberReceivers({});
    int stillOpen = 0;
    panel.onDialog = [&](QDialog& dialog) {
      auto& search = static_cast<CSearchDlg&>(dialog);
      // In turn: empty, one octet short, an octet above 255, a well-formed address that is all
      // zeros, and a host name.
      for (const char* typed : {"", "127.0.142", "127.0.142.300", "0.0.0.0", "host.example"}) {
        search.AddressField()->setText(QString::fromLatin1(typed));
        search.Button(CSearchDlg::kIdOpenAddress)->click();
        // QDialog::Rejected is 0, so the result alone cannot tell an open dialog from a cancelled
        // one; visibility is needed too. All five entries must leave it open, each with one
        // message.
        stillOpen += search.isVisible() && search.result() == 0 ? 1 : 0;
      }
      search.OnOffline();
      return search.result();
    };
    panel.w().MenuAction(kMenuConnect)->trigger();
    QCOMPARE(stillOpen, 5);
    QCOMPARE(panel.messages.size(), std::size_t{5});
    QVERIFY(panel.messages.front().text.contains(QStringLiteral("10.1.2.3")));
    QVERIFY(!panel.w().IsConnected());
  }

  void chineseTexts() {
    SearchDlgSetup setup;
    setup.language = Language::kChinese;
    setup.remembered = {Row(kGone, kPort)};
    // Built directly and never shown: the labels and the remembered row must be in place after
    // construction alone.
    CSearchDlg dialog(setup);
    QCOMPARE(dialog.Button(CSearchDlg::kIdOpenAddress)->text(), QStringLiteral("按地址打开"));
    QCOMPARE(dialog.List()->headerItem()->text(CSearchDlg::kStateColumn), QStringLiteral("状态"));
    QCOMPARE(dialog.List()->topLevelItem(0)->text(CSearchDlg::kStateColumn), QStringLiteral("已记住，尚未应答"));
    QCOMPARE(dialog.AddressField()->placeholderText(), QStringLiteral("地址"));
  }

  void keptUpToTenNewestFirst() {
    std::vector<DeviceEntry> list;
    for (int i = 1; i <= 12; ++i)
      RememberReceiver(list, Row("10.0.0." + std::to_string(i), kPort, "RX" + std::to_string(i)));
    QCOMPARE(list.size(), kMaxRememberedReceivers);
    QCOMPARE(list.front().address, std::string("10.0.0.12"));
    QCOMPARE(list.back().address, std::string("10.0.0.3"));
    // Opened again by address, without a name: first again, its name kept.
    RememberReceiver(list, DeviceEntry{"10.0.0.5", "43142", "", ""});
    QCOMPARE(list.front(), Row("10.0.0.5", kPort, "RX5"));
    QCOMPARE(list.size(), kMaxRememberedReceivers);

    // A profile edited by hand: bad and repeated rows go, texts are cut.
    LivePanel panel(Options());
    panel.settings->WriteReceivers({DeviceEntry{"010.000.000.001", "43142", "MODEL-TOO-LONG", "NAME"},
                                    DeviceEntry{"10.0.0.1", "1", "X", "Y"}, DeviceEntry{"nonsense", "1", "", ""}});
    const std::vector<DeviceEntry> read = panel.settings->ReadReceivers();
    QCOMPARE(read.size(), std::size_t{1});
    // The model is cut to seven characters, while the four-letter name survives whole.
    QCOMPARE(read[0], (DeviceEntry{"10.0.0.1", "43142", "MODEL-T", "NAME"}));
  }
};

QTEST_MAIN(RememberedTest)
#include "RememberedTest.moc"
