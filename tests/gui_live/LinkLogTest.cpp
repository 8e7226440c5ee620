// The link log window against the real simulator: the read-back's datagrams
// decoded, level reports hidden, pause, save as text, the last N kept, and
// nothing observed while the window is closed. Loopback 127.0.145.x, port 43144.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "LiveTestSupport.h"
#include "link/Commands.h"
#include "log/CLinkLogDlg.h"
#include "log/LinkLogTable.h"

using namespace km730s;
using namespace km730s::live;

namespace {

constexpr uint16_t kPort = 43144;
const Ipv4 kLocal{127, 0, 145, 1};

std::string Address(int host) { return "127.0.145." + std::to_string(host); }

PanelOptions Options() { return PanelAt(kLocal, kPort); }

QString Cell(const CLinkLogDlg& log, int row, int column) {
  return log.Table()->data(log.Table()->index(row, column), Qt::DisplayRole).toString();
}

// The decoded lines in order, "sent: ..." or "received: ...".
QStringList Lines(const CLinkLogDlg& log) {
  QStringList lines;
  for (int row = 0; row < log.Table()->rowCount(); ++row) {
    lines << Cell(log, row, LinkLogTable::kDirection) + QStringLiteral(": ") + Cell(log, row, LinkLogTable::kDecoded);
  }
  return lines;
}

int CountStarting(const QStringList& lines, const QString& prefix) {
  int n = 0;
  for (const QString& line : lines) n += line.startsWith(prefix) ? 1 : 0;
  return n;
}

}  // namespace

class LinkLogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }

  void readBackShownDecoded() {
    Simulator sim(SimAt(Address(10), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    w.MenuAction(kMenuLinkLog)->trigger();
    CLinkLogDlg* log = w.linkLog();
    QVERIFY(log && log->isVisible());
    QVERIFY(ConnectThroughSearch(panel, Address(10), kPort));
    QVERIFY(QTest::qWaitFor([&] { return w.link()->WaitUntilSent(0ms); }, kDeadlineMs));
    // The read-back and the first level reports.
    QVERIFY(QTest::qWaitFor(
        [&] {
          log->Drain();
          return CountStarting(Lines(*log), QStringLiteral("received: levels ")) >= 2;
        },
        kDeadlineMs));
    const QStringList lines = Lines(*log);
    QCOMPARE(lines.first(), QStringLiteral("sent: status request, reply to 127.0.145.1:43144"));
    QCOMPARE(lines[1], QStringLiteral("received: status: slots 1 / 1, gains 0 dB / 0 dB, FBK off / off, channels A"));
    QCOMPARE(CountStarting(lines, QStringLiteral("sent: preset request ")), 20);
    QCOMPARE(CountStarting(lines, QStringLiteral("received: preset ")), 20);
    const int first = static_cast<int>(lines.indexOf(QStringLiteral("sent: preset request A slot 1")));
    QVERIFY(first > 1);
    QVERIFY(lines.indexOf(QStringLiteral("sent: preset request B slot 10")) > first);
    QCOMPARE(CountStarting(lines, QStringLiteral("received: preset B slot 10: ")), 1);
    QVERIFY(lines.contains(QStringLiteral("sent: level reports on")));
    QCOMPARE(Cell(*log, 0, LinkLogTable::kPeer), QStringLiteral("127.0.145.10:43144"));
    QCOMPARE(Cell(*log, 0, LinkLogTable::kDatagram).left(3), QStringLiteral("%Z,"));

    // Hiding level reports leaves the rest; the switch back shows them again.
    log->HideLevelsBox()->setChecked(true);
    QCOMPARE(CountStarting(Lines(*log), QStringLiteral("received: levels ")), 0);
    QCOMPARE(CountStarting(Lines(*log), QStringLiteral("sent: preset request ")), 20);
    log->HideLevelsBox()->setChecked(false);
    QVERIFY(CountStarting(Lines(*log), QStringLiteral("received: levels ")) >= 2);

    // Paused, the rows stand still while datagrams arrive; resumed, they follow.
    log->PauseButton()->click();
    QVERIFY(log->Paused());
    const int rows = log->Table()->rowCount();
    const std::size_t sent = sim.ReceivedCount();
    w.SelectPreset(3);  // ten band commands and their acknowledgements
    QVERIFY(sim.WaitForReceived(sent + 10, 10s));
    log->Drain();
    QCOMPARE(log->Table()->rowCount(), rows);
    QVERIFY(log->CountLabel()->text().contains(QStringLiteral("paused")));
    log->PauseButton()->click();
    QVERIFY(!log->Paused());
    QVERIFY(QTest::qWaitFor(
        [&] {
          log->Drain();
          return CountStarting(Lines(*log), QStringLiteral("received: band A ")) >= 10;
        },
        kDeadlineMs));
    const QStringList bandOne = Lines(*log).filter(QStringLiteral("sent: band A 1: "));
    QCOMPARE(bandOne.size(), 1);
    QVERIFY2(bandOne.first().endsWith(QStringLiteral(", slot 4")), qPrintable(bandOne.first()));

    // Saved as text: one line a shown row, with time, direction, peer, datagram and meaning.
    log->HideLevelsBox()->setChecked(true);
    const QString path = panel.dir.filePath(QStringLiteral("log.txt"));
    log->SetSaveNameHook([&](QWidget*) { return path; });
    log->SaveAsText();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(saved.size(), log->Table()->rowCount());
    QVERIFY(saved.first().contains(QStringLiteral("  sent      127.0.145.10:43144")));
    QVERIFY(saved.first().endsWith(QStringLiteral("status request, reply to 127.0.145.1:43144")));
    QVERIFY(saved.filter(QStringLiteral("levels ")).isEmpty());
    // A place that cannot be written is said so.
    log->SetSaveNameHook([&](QWidget*) { return panel.dir.path(); });
    log->SaveAsText();
    QCOMPARE(panel.messages.size(), std::size_t{1});
    QVERIFY(panel.messages.front().text.startsWith(QStringLiteral("Cannot write ")));
  }

  // Closed, the log has no observer on the link: what goes out meanwhile is
  // never seen, and reopening it shows the rows it had.
  void closedLogSeesNothing() {
    Simulator sim(SimAt(Address(20), kPort));
    QVERIFY(sim.Start());
    LivePanel panel(Options());
    CPanelDlg& w = panel.w();
    w.MenuAction(kMenuLinkLog)->trigger();
    CLinkLogDlg* log = w.linkLog();
    QVERIFY(ConnectThroughSearch(panel, Address(20), kPort));
    QVERIFY(QTest::qWaitFor([&] { return w.link()->WaitUntilSent(0ms); }, kDeadlineMs));
    log->close();
    const int kept = log->Table()->rowCount();
    QVERIFY(kept > 40);
    const std::size_t sent = sim.ReceivedCount();
    w.SelectPreset(5);
    QVERIFY(sim.WaitForReceived(sent + 10, 10s));
    QVERIFY(QTest::qWaitFor([&] { return w.link()->WaitUntilSent(0ms); }, kDeadlineMs));
    w.MenuAction(kMenuLinkLog)->trigger();
    QVERIFY(log->isVisible());
    log->Drain();
    QCOMPARE(CountStarting(Lines(*log), QStringLiteral("sent: band ")), 0);
    QVERIFY(log->Table()->rowCount() >= kept);
  }

  // The window keeps the newest datagrams only.
  void keepsTheLastN() {
    CLinkLogDlg log(Language::kEnglish, nullptr, 3);
    const DatagramObserver observer = log.Observer();
    for (int n = 0; n < 7; ++n) {
      const std::string text = BuildPresetRequest(1, 1, n + 1);
      observer(DatagramEvent{std::chrono::system_clock::now(), DatagramDirection::kSent, Endpoint{}, text});
      if (n == 3) log.Drain();
    }
    log.Drain();
    QCOMPARE(Lines(log), (QStringList{"sent: preset request A slot 5", "sent: preset request A slot 6",
                                      "sent: preset request A slot 7"}));
    QCOMPARE(log.CountLabel()->text(), QStringLiteral("3 shown of 3 kept"));
    log.SetLanguage(Language::kChinese);
    QCOMPARE(Cell(log, 0, LinkLogTable::kDirection), QStringLiteral("发送"));
  }
};

QTEST_MAIN(LinkLogTest)
#include "LinkLogTest.moc"
