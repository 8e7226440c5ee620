// The window's link through its own Connect: the search dialog, the
// read-back, the meters, front-panel changes, silence, a receiver that never
// answers, Disconnect, Offline and cancel. Loopback 127.0.81.x, port 41081.
#include <QProgressBar>
#include <QTreeWidget>

#include "LiveTestSupport.h"
#include "app/CAddressEdit.h"
#include "controls/CValueButton.h"
#include "eq/PresetFile.h"
#include "link/Commands.h"

using namespace km730s;
using namespace km730s::live;
using namespace km730s::panel_id;

namespace {

// The panel and each simulator use this one port and are told apart by address: the panel is host
// 1 of 127.0.81.x, and the simulators take other hosts.
constexpr uint16_t kPort = 41081;
const Ipv4 kLocal{127, 0, 81, 1};

std::string Address(int host) { return "127.0.81." + std::to_string(host); }

PanelOptions Options() {
  PanelOptions options;
  options.local = kLocal;
  options.port = kPort;
  return options;
}

// A receiver whose twenty presets differ from the panel's factory ones, so
// the read-back is seen in the model.
bool WriteDistinctState(const QString& path) {
  // Starts from the factory presets so that whatever the loop leaves alone stays valid, then
  // overwrites four values in each band.
  EqModel model;
  model.InitFactoryPresets();
  for (int c = 0; c < kChannels; ++c) {
    for (int s = 0; s < kSlots; ++s) {
      for (int b = 0; b < kBands; ++b) {
        BandParams& band = model.Bank(c).Preset(s, b);
        // For channel 1, slot 2, band 3 this gives 100 + 1000 + 194 + 21 = 1315. With ten slots
        // and ten bands the offset inside a channel reaches at most 873 + 63 = 936, below the 1000
        // between channels, so no two bands share a frequency and a reply stored in the wrong
        // place shows up.
        band.frequency = static_cast<int16_t>(100 + 1000 * c + 97 * s + 7 * b);
        // The remainders keep the gain step within 0 to 30 and the filter type within 0 to 2,
        // whatever the indices are.
        band.gainStep = static_cast<int16_t>((s + b + c) % 31);
        band.qStep = static_cast<int16_t>(10 + s + b);
        band.filterType = static_cast<uint8_t>((s + b) % 3);
      }
    }
  }
  return SaveFile(model, path.toStdString());
}

QStringList Rows(const CSearchDlg& dialog) {
  QStringList rows;
  for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = dialog.List()->topLevelItem(i);
    rows << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(QLatin1Char('|'));
  }
  // Sorted because the receivers may answer in either order, while the tests compare against a
  // fixed list.
  rows.sort();
  return rows;
}

}  // namespace

// Each private slot runs as its own test with its own panel, and each simulator has a host number
// no other test uses, so a late datagram cannot reach the next test's receiver. The remembered
// receivers outlive a panel, so tests that depend on them set the list first.
class LiveConnectTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }

  void searchListsReceiversAndReopenedDialogShowsThem() {
    Simulator left(SimAt(Address(2), kPort)), right(SimAt(Address(3), kPort));
    QVERIFY(left.Start());
    QVERIFY(right.Start());
    RememberReceivers({});
    LivePanel panel(Options());
    QStringList searched, reopened;
    // The hook stands in for the user while the dialog runs, and its return value is the dialog's
    // result. It captures locals by reference, so they must outlive the trigger below.
    panel.onDialog = [&](QDialog& dialog) {
      auto& search = static_cast<CSearchDlg&>(dialog);
      search.Button(CSearchDlg::kIdSearch)->click();
      // Waits for the progress bar to go as well as for both rows, so the search has ended before
      // the rows are read. QVERIFY cannot be used here because it expands to a plain return and
      // this lambda returns a value; a miss is only warned about, and the comparison of the rows
      // then fails the test.
      const bool found = QTest::qWaitFor(
          [&] { return search.List()->topLevelItemCount() == 2 && !search.Progress()->isVisible(); }, kDeadlineMs);
      if (!found) qWarning("the search found %d receivers", search.List()->topLevelItemCount());
      searched = Rows(search);
      search.OnOffline();
      return search.result();
    };
    panel.w().MenuAction(kMenuConnect)->trigger();
    const QStringList want = {"127.0.81.2|41081|KM-730S|KM-RX01", "127.0.81.3|41081|KM-730S|KM-RX01"};
    QCOMPARE(searched, want);
    QVERIFY(!panel.w().IsConnected());

    // This hook never presses Search, so the rows it reads must be those kept from the first
    // dialog.
    panel.onDialog = [&](QDialog& dialog) {
      auto& search = static_cast<CSearchDlg&>(dialog);
      reopened = Rows(search);
      search.OnOffline();
      return search.result();
    };
    panel.w().MenuAction(kMenuConnect)->trigger();
    QCOMPARE(panel.dialogsRun, 2);
    QCOMPARE(reopened, want);
    QVERIFY(panel.messages.empty());
  }

  void openReadsBackAndMeters() {
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("receiver.dat"));
    QVERIFY(WriteDistinctState(state));
    SimulatorOptions options = SimAt(Address(10), kPort);
    options.stateFile = state.toStdString();
    options.name = "STAGE-L";
    options.model = "KM-730X";
    Simulator sim(options);
    QVERIFY(sim.Start());
    // Both levels are set before the panel connects, at opposite ends of the range, so one
    // connection checks a full meter and an empty one.
    QVERIFY(sim.Execute("level A 255"));
    QVERIFY(sim.Execute("level B 0"));
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    // A remembered row lets the dialog offer this receiver without a search.
    RememberReceivers({Row(Address(10), kPort, "STAGE-L", "KM-730X")});
    panel.onDialog = OpenRow(QString::fromStdString(Address(10)));
    w.MenuAction(kMenuConnect)->trigger();
    // Address, name and model are compared without waiting: they come from the chosen row, not
    // from a reply over the network.
    QCOMPARE(w.receiverAddress(), QStringLiteral("127.0.81.10"));
    QCOMPARE(w.model().link.Name(), std::string("STAGE-L"));
    QCOMPARE(w.model().link.Model(), std::string("KM-730X"));

    // Twenty preset replies fill both banks.
    const SimulatorState want = sim.State();
    QTRY_VERIFY_WITH_TIMEOUT(
        w.model().Bank(0).presets == want.banks[0].presets && w.model().Bank(1).presets == want.banks[1].presets,
        kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(w.IsConnected() && panel.Indicator(true, "Connect"), kDeadlineMs);

    // "FF" lights all of meter A, "00" none of meter B.
    QTRY_COMPARE_WITH_TIMEOUT(panel.LitSegments(1), 30, kDeadlineMs);
    QCOMPARE(panel.LitSegments(2), 0);
    // Segments count from 0, so 29 is the last of the 30. The same segment is grabbed from both
    // meters and compared at its centre pixel, and the margin of 40 asks for a clear difference in
    // green rather than an exact colour.
    const QImage lit = panel.Segment(1, 29)->grab().toImage();
    const QImage dark = panel.Segment(2, 29)->grab().toImage();
    const QRgb litPixel = lit.pixel(lit.width() / 2, lit.height() / 2);
    const QRgb darkPixel = dark.pixel(dark.width() / 2, dark.height() / 2);
    QVERIFY2(qGreen(litPixel) > qGreen(darkPixel) + 40, "a lit segment is drawn green");

    // The address control shows the receiver.
    QCOMPARE(w.ControlAs<CAddressEdit>(kAddress)->Address(), (Ipv4{127, 0, 81, 10}));

    // A second Connect while online changes nothing.
    w.MenuAction(kMenuConnect)->trigger();
    // The message texts are matched exactly as the program spells them. The dialog count staying
    // at 1 shows that the second Connect is refused before any search opens.
    QCOMPARE(panel.Count(QStringLiteral("Already connect")), 1);
    QCOMPARE(panel.messages.back().title, QStringLiteral("Warming"));
    QCOMPARE(panel.dialogsRun, 1);
    QVERIFY(w.IsConnected());
  }

  void frontPanelChangesMoveTheWindow() {
    Simulator sim(SimAt(Address(20), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectThroughSearch(panel, Address(20), kPort));
    QCOMPARE(w.shownPreset(), 0);
    // The simulator's command counts presets from 1 and the window from 0, so preset 4 is expected
    // as 3, and as the indicator at kIndicator + 3.
    QVERIFY(sim.Execute("preset A 4"));
    QTRY_COMPARE_WITH_TIMEOUT(w.shownPreset(), 3, kDeadlineMs);
    QCOMPARE(panel.Button(kIndicator + 3)->GetCheck(), 1);
    QCOMPARE(panel.Button(kIndicator)->GetCheck(), 0);
    QVERIFY(sim.Execute("gain A 12"));
    QTRY_COMPARE_WITH_TIMEOUT(w.model().link.gain[0], 12, kDeadlineMs);
    QVERIFY(sim.Execute("fbk A on"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.Button(kFbk)->GetCheck(), 1, kDeadlineMs);
    // The gain and FBK changes must not move the preset shown.
    QCOMPARE(w.shownPreset(), 3);
  }

  void silenceDarkensUntilTheNextReport() {
    // The panel's timeouts follow this clock, so five seconds of silence pass at once when the
    // test advances it.
    TestClock clock;
    Simulator sim(SimAt(Address(30), kPort));
    QVERIFY(sim.Start());
    QVERIFY(sim.Execute("level A 200"));
    LivePanel panel(Options(), &clock);
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectThroughSearch(panel, Address(30), kPort));
    QTRY_VERIFY_WITH_TIMEOUT(panel.LitSegments(1) > 0, kDeadlineMs);

    // The receiver falls silent; 5 s later the indicator goes out, the meters dark.
    sim.Stop();
    clock.Advance(5s);
    QTRY_VERIFY_WITH_TIMEOUT(panel.Indicator(false, "Disconnect"), kDeadlineMs);
    QCOMPARE(panel.LitSegments(1), 0);
    QCOMPARE(panel.LitSegments(2), 0);
    // Silence only darkens the display; the window still counts as connected, which lets a later
    // report light it again.
    QVERIFY(w.IsConnected());

    // Back again and reporting: the next report lights it.
    QVERIFY(sim.Start());
    QVERIFY(sim.Execute("level A 200"));
    // The test switches the reports on itself, so the check does not depend on that setting
    // surviving the simulator's restart.
    w.Send({LinkCommand{BuildReportSwitch(kDeviceAddress, true), false, {}}});
    QTRY_VERIFY_WITH_TIMEOUT(panel.Indicator(true, "Connect") && panel.LitSegments(1) > 0, kDeadlineMs);
    QVERIFY(panel.messages.empty());
  }

  void silentReceiverFailsOnce() {
    TestClock clock;
    SimulatorOptions options = SimAt(Address(40), kPort);
    options.silent = true;
    Simulator sim(options);
    QVERIFY(sim.Start());
    LivePanel panel(Options(), &clock);
    CPanelDlg& w = panel.w();
    RememberReceivers({Row(Address(40), kPort)});
    panel.onDialog = OpenRow(QString::fromStdString(Address(40)));
    w.MenuAction(kMenuConnect)->trigger();
    // The first request must have arrived before the clock moves, so that the steps below are
    // counted from it.
    QVERIFY(sim.WaitForPrefix("%Z,", 10s));
    // Three more requests 5 s apart, then the failure.
    for (int retry = 1; retry <= 3; ++retry) {
      // One step at a time, each waiting for its retry to be counted; a single jump of 15 s could
      // not show three separate retries. On the test clock the requests fall at 0, 5, 10 and 15 s
      // and the failure at 20 s.
      clock.Advance(5s);
      QTRY_COMPARE_WITH_TIMEOUT(w.link()->Bookkeeping().connectRetries, retry, kDeadlineMs);
      QVERIFY(panel.messages.empty());
    }
    clock.Advance(5s);
    const QString fail = QStringLiteral("127.0.81.40Connect fail.");
    QTRY_COMPARE_WITH_TIMEOUT(panel.Count(fail), 1, kDeadlineMs);
    QCOMPARE(panel.messages.back().title, QStringLiteral("Warming"));
    QVERIFY(panel.Indicator(false, "Disconnect"));
    std::size_t requests = 0;
    // A search from the end limited to position 0 matches only at the start of the text, so this
    // counts messages beginning with the prefix: the first request and three retries make 4.
    for (const ReceivedMessage& m : sim.Received()) requests += m.text.rfind("%Z,", 0) == 0 ? 1 : 0;
    QCOMPARE(requests, std::size_t{4});

    // No second box however long it stays quiet.
    for (int i = 0; i < 4; ++i) {
      clock.Advance(30s);
      w.link()->Tick();
      LivePanel::Drain();
    }
    QCOMPARE(panel.messages.size(), std::size_t{1});
    QVERIFY(!w.IsConnected());
  }

  void disconnectSwitchesReportsOff() {
    Simulator sim(SimAt(Address(50), kPort));
    QVERIFY(sim.Start());
    QVERIFY(sim.Execute("level A 255"));
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectThroughSearch(panel, Address(50), kPort));
    QTRY_COMPARE_WITH_TIMEOUT(panel.LitSegments(1), 30, kDeadlineMs);
    // Taken before Disconnect so that the wait below looks only at messages that arrive after it.
    const std::size_t from = sim.ReceivedCount();
    w.MenuAction(kMenuDisconnect)->trigger();
    QVERIFY(panel.Indicator(false, "Disconnect"));
    QVERIFY(!w.IsConnected());
    const auto off = sim.WaitForMessage([](const ReceivedMessage& m) { return m.text == "%K,01,00,5661#"; }, 10s, from);
    QVERIFY(off.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(!sim.State().reportsOn, kDeadlineMs);
    // The meters keep what they showed.
    LivePanel::Drain();
    QCOMPARE(panel.LitSegments(1), 30);
  }

  void aClickedRowIsTheReceiverAfterOfflineOrCancel() {
    // No simulator runs in this test: the row comes from the remembered list, and the choice must
    // hold without any reply.
    for (const bool cancel : {false, true}) {
      LivePanel panel(Options());
      RememberReceivers({Row(Address(66), kPort, "RX-0066", "KM-7300")});
      panel.onDialog = [cancel](QDialog& dialog) {
        auto& search = static_cast<CSearchDlg&>(dialog);
        QTreeWidgetItem* row = search.List()->topLevelItem(0);
        search.List()->setCurrentItem(row);
        row->setSelected(true);
        search.OnListClick();
        if (cancel) {
          search.reject();
        } else {
          search.OnOffline();
        }
        return search.result();
      };
      panel.w().OnConnect();
      QCOMPARE(panel.dialogsRun, 1);
      QCOMPARE(panel.w().receiverAddress(), QString::fromStdString(Address(66)));
      // The extra parentheses keep the commas inside the braces from being read as separate macro
      // arguments.
      QVERIFY((panel.w().ControlAs<CAddressEdit>(kAddress)->Address() == Ipv4{127, 0, 81, 66}));
      QVERIFY(panel.w().model().link.Name() == "RX-0066");
      QVERIFY(panel.w().model().link.Model() == "KM-7300");
      QVERIFY(panel.w().link() == nullptr);
    }
  }

  void closeDoesNotWaitOnTheNetwork() {
    SimulatorOptions options = SimAt(Address(70), kPort);
    options.ackEvery = 1000;  // band commands are never acknowledged
    Simulator sim(options);
    QVERIFY(sim.Start());
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    QVERIFY(ConnectThroughSearch(panel, Address(70), kPort));
    auto* gain = w.ControlAs<CValueButton>(kGainButton);
    gain->SetValue(20);
    // Emitted by hand so that the window handles the new value as it would a user's change and
    // sends it.
    emit gain->valueChanged(kGainButton, 20);
    // Closing any earlier could find nothing outstanding, and the check after close() would then
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(w.link()->Bookkeeping().ackPending, kDeadlineMs);
    // The spy is attached before close() so that the signal is counted however early it comes.
    QSignalSpy closed(panel.window.get(), &CPanelDlg::closeFinished);
    w.close();
    // The close returned while the band command still waits for its
    // acknowledgement (it gives up only after about 3 s).
    QVERIFY(w.link()->Bookkeeping().ackPending);
    QVERIFY(!w.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kDeadlineMs);
    QVERIFY(!w.IsConnected());
  }

  void offlineKeepsTheWindowAndCancelClosesIt() {
    for (const bool cancel : {false, true}) {
      PanelOptions options = Options();
      options.receiver = QStringLiteral("127.0.81.60");
      options.connectAtStart = true;  // the start-up Connect opens the search
      LivePanel panel(options);
      QSignalSpy closed(panel.window.get(), &CPanelDlg::closeFinished);
      panel.w().show();
      panel.onDialog = [cancel](QDialog& dialog) {
        auto& search = static_cast<CSearchDlg&>(dialog);
        if (cancel) {
          search.reject();
        } else {
          search.OnOffline();
        }
        return search.result();
      };
      // The start-up Connect opens the dialog while this wait runs the event loop, by which time
      // the hook is in place.
      QTRY_COMPARE_WITH_TIMEOUT(panel.dialogsRun, 1, kDeadlineMs);
      if (cancel) {
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kDeadlineMs);
        QVERIFY(!panel.w().isVisible());
      } else {
        // Gives a close that was wrongly queued the chance to happen before the count is compared
        // with 0.
        LivePanel::Drain();
        QCOMPARE(closed.count(), 0);
        QVERIFY(panel.w().isVisible());
        QVERIFY(panel.w().link() == nullptr);
      }
    }
  }
};

// Supplies main() and runs the slots in order. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(LiveConnectTest)
#include "LiveConnectTest.moc"
