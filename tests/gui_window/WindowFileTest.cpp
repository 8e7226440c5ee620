// The main window's files: preset files that are not regular files, names
// that are not UTF-8, a damaged file's values, and the profile (the maker link
// it holds, and a profile that is not a regular file).
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <climits>

#include "FifoRescue.h"
#include "PanelTestSupport.h"
#include "TempDir.h"
#include "controls/CLinkLabel.h"
#include "controls/CTipLabel.h"
#include "eq/PresetFile.h"
#include "search/CSearchDlg.h"

using namespace km730s;
using namespace km730s::panel_id;
using km730s::testing::FileNames;
using km730s::testing::ReadBytes;
using km730s::testing::WriteBytes;

namespace {

EqModel Edited() {
  EqModel m;
  m.InitFactoryPresets();
  m.SyncFromReference();
  m.Bank(0).Preset(0, 2).frequency = 777;
  m.Bank(1).Preset(0, 2).frequency = 888;
  m.link.gain = {7, 11};
  return m;
}

std::vector<uint8_t> Image(const EqModel& m) {
  const PresetImage image = MakePresetImage(m);
  return {image.begin(), image.end()};
}

}  // namespace

class WindowFileTest : public QObject {
  Q_OBJECT

 private slots:
  void openRefusesAFifoAtOnce() {
    TestPanel p;
    const QString fifo = p.dir.filePath(QStringLiteral("x.dat"));
    QVERIFY(km730s::testing::MakeFifo(fifo.toStdString()));
    const auto banks = p.window->model().banks;
    p.nextOpen = fifo;
    km730s::testing::FifoRescue rescue(fifo.toStdString());
    p.window->OnOpenFile();
    QVERIFY2(!rescue.Stop(), "the window waited on the FIFO");
    QCOMPARE(p.messages.size(), 1);
    QVERIFY2(p.messages[0].contains(QStringLiteral("not a regular file")), qPrintable(p.messages[0]));
    QVERIFY(p.window->model().banks == banks);
  }

  // Qt shows a name that is not UTF-8 with replacement characters; the file the
  // user chose is the one opened and saved.
  void namesThatAreNotUtf8ReachTheChosenFile() {
    TestPanel p;
    const std::string folder = p.dir.path().toStdString() + "/f\xe9";  // a folder of such a name too
    QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
    const std::string name = folder + "/caf\xe9-\xff.dat";
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    WriteBytes(name, Image(Edited()));

    p.nextOpen = shown;
    p.window->OnOpenFile();
    QCOMPARE(p.messages, QStringList{});
    QCOMPARE(p.window->model().Bank(1).Preset(0, 2).frequency, int16_t{888});

    p.window->model().Bank(1).Preset(0, 2).frequency = 999;
    p.nextSave = shown;
    p.window->OnSaveFile();
    QCOMPARE(p.messages, QStringList{});
    QCOMPARE(FileNames(folder), std::vector<std::string>{"caf\xe9-\xff.dat"});  // no file of another name
    QCOMPARE(ReadBytes(name), Image(p.window->model()));
  }

  // A damaged file: current presets, a gain and an echo value out of range.
  void aDamagedFileIsClampedOnOpen() {
    TestPanel p;  // view 1: channel A shown
    EqModel file = Edited();
    file.Bank(1).currentPreset = 50;
    file.Bank(0).currentPreset = INT32_MAX;
    file.link.reportedPreset = {2, 2};
    file.link.gain = {INT32_MIN, 40};
    file.link.echoValue = {300, -4};
    file.Bank(1).Preset(2, 0).frequency = 4321;
    file.Bank(1).liveBands[0].frequency = 1234;
    const QString path = p.dir.filePath(QStringLiteral("damaged.dat"));
    WriteBytes(path.toStdString(), Image(file));
    p.nextOpen = path;
    p.window->OnOpenFile();
    QCOMPARE(p.messages, QStringList{});
    const EqModel& m = p.window->model();
    QCOMPARE(m.Bank(0).currentPreset, 2);
    QCOMPARE(m.Bank(1).currentPreset, 9);
    QCOMPARE(m.link.gain, (std::array<int32_t, 2>{0, 30}));
    QCOMPARE(m.link.echoValue, (std::array<int32_t, 2>{255, 0}));
    QCOMPARE(p.Get<CTipLabel>(kGainLabelA)->text(), QStringLiteral("Gain 0 dB"));

    // Showing channel B puts the window on B's own slot; its slot 2 keeps the file's bands.
    p.window->SelectChannel(2);
    QCOMPARE(p.window->shownPreset(), 9);
    QCOMPARE(m.Bank(1).Preset(2, 0).frequency, int16_t{4321});
  }

  void makerLinkComesFromTheProfile() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("panel.ini"));
    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("Links/makerUrl"), "https://maker.example.org/");
    PanelSettings settings(ini);
    PanelOptions options = TestPanel::Loopback();
    CPanelDlg window(settings, options, Language::kEnglish);
    QString shownUrl;
    DialogHooks hooks;
    hooks.message = [](QWidget*, const QString&, const QString&) {};
    hooks.runDialog = [&](QDialog& dialog) {
      if (auto* search = qobject_cast<CSearchDlg*>(&dialog)) shownUrl = search->Link()->url();
      return static_cast<int>(QDialog::Rejected);
    };
    window.SetDialogHooks(hooks);
    window.OnConnect();
    QCOMPARE(shownUrl, QStringLiteral("https://maker.example.org/"));
  }

  void aProfileThatIsNotARegularFileIsRefused() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("panel.ini"));
    QVERIFY(km730s::testing::MakeFifo(fifo.toStdString()));
    QCOMPARE(PanelSettings::ProfileProblem(fifo), QStringLiteral("settings file %1 is not a regular file").arg(fifo));
    QCOMPARE(PanelSettings::ProfileProblem(dir.filePath(QStringLiteral("missing.ini"))), QString());

    // The program says so and ends, without waiting on it.
    km730s::testing::FifoRescue rescue(fifo.toStdString());
    QProcess panel;
    panel.setProcessChannelMode(QProcess::SeparateChannels);
    panel.start(QStringLiteral(KM730S_PANEL_PATH),
                {"--settings", fifo, "--local", "127.0.113.1", "--receiver", "127.0.113.2", "--port", "41113"});
    QVERIFY(panel.waitForStarted(20000));
    const bool ended = panel.waitForFinished(30000);
    if (!ended) panel.kill();
    QVERIFY2(!rescue.Stop(), "start-up waited on the FIFO");
    QVERIFY(ended);
    QCOMPARE(panel.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(panel.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("is not a regular file")), qPrintable(err));
  }
};

QTEST_MAIN(WindowFileTest)
#include "WindowFileTest.moc"
