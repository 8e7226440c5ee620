// The search dialog with real simulators on 127.0.71.x, port 41071: the
// sweep's /24 belongs to this test alone.
#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "controls/CLinkLabel.h"
#include "controls/CSkinButton.h"
#include "controls/Skin.h"
#include "search/CSearchDlg.h"
#include "sim/Simulator.h"

using namespace km730s;

namespace {

// Drives CSearchDlg with button, mouse and key events, and in one case runs a whole sweep against
// live Simulator objects. Dialogs share one static table, CSearchDlg::LastTable(): a new dialog
// lists what it holds, and a search replaces it, so cases that depend on its rows refill it before
// they construct a dialog. Setup() routes message boxes into messages_, which init() empties
// before each test function and data row. The local address override is set once, before the first
// case, and stays for the whole run.
constexpr uint16_t kPort = 41071;
// Upper bound for a polled wait. The QTRY macros return as soon as their condition holds, so the
// full time is spent only on a failure.
constexpr int kDeadlineMs = 20000;
const Ipv4 kLocal{127, 0, 71, 1};

struct Message {
  QString title;
  QString text;
};

struct Receiver {
  const char* address;
  const char* name;
  const char* model;
};
// Kept in ascending address order: the sweep test sorts the list by address and then compares row
// i with entry i.
constexpr Receiver kReceivers[] = {
    {"127.0.71.2", "STAGE-L", "KM-730S"},
    {"127.0.71.3", "STAGE-R", "KM-730X"},
};

// Takes the name before the model, while DeviceEntry is filled with the model before the name. The
// port is text here and must match kPort.
DeviceEntry Row(const char* address, const char* name, const char* model) { return {address, "41071", model, name}; }

}  // namespace

class SearchDlgTest : public QObject {
  Q_OBJECT

 private:
  std::vector<Message> messages_;

  // The hook captures this test object and appends to messages_, so a dialog built from the setup
  // must not outlive the object.
  SearchDlgSetup Setup(Language language = Language::kEnglish) {
    SearchDlgSetup setup;
    setup.language = language;
    setup.port = kPort;
    setup.makerUrl = QStringLiteral("https://www.example.com/km730s");
    setup.hooks.message = [this](QWidget*, const QString& title, const QString& text) {
      messages_.push_back({title, text});
    };
    return setup;
  }

  // Has to run before the dialog is constructed, since the rows are expected in the list without a
  // search. An empty list just clears the table.
  static void FillTable(std::initializer_list<DeviceEntry> rows) {
    CSearchDlg::LastTable().Clear();
    for (const auto& row : rows) CSearchDlg::LastTable().Add(row);
  }

  static QStringList RowTexts(const QTreeWidgetItem* item) {
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
  }

  // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not to the
  // tree widget itself. The row must exist and be laid out, which is why callers show the dialog
  // first.
  static void ClickRow(CSearchDlg& dialog, int row) {
    QTreeWidget* list = dialog.List();
    const QRect place = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
  }

  // QVERIFY returns only from this helper: a failed save marks the test as failed, but the caller
  // carries on.
  static void Grab(QWidget& widget, const QString& file) {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
    QVERIFY(widget.grab().save(path));
  }

 private slots:
  void initTestCase() { SetLocalAddressOverride(kLocal); }
  void init() { messages_.clear(); }

  void listsSimulatorsAndReopenedDialogShowsThem() {
    // Declared before both dialogs, so the simulators are destroyed after them and can answer
    // during the whole sweep.
    std::vector<std::unique_ptr<Simulator>> sims;
    for (const auto& receiver : kReceivers) {
      SimulatorOptions options;
      options.address = receiver.address;
      options.port = kPort;
      options.name = receiver.name;
      options.model = receiver.model;
      options.noReports = true;
      sims.push_back(std::make_unique<Simulator>(options));
      std::string error;
      QVERIFY2(sims.back()->Start(&error), error.c_str());
    }
    // A stale row that no simulator stands behind. If the search added to the table instead of
    // replacing it, this row would show up in the comparisons below.
    FillTable({Row("127.0.71.200", "OLD", "OLD")});
    {
      // The enclosing scope destroys this dialog before the second one is built, so the second can
      // take its rows only from the static table.
      CSearchDlg dialog(Setup());
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QCOMPARE(dialog.List()->topLevelItemCount(), 1);

      dialog.Button(CSearchDlg::kIdSearch)->click();
      QVERIFY(dialog.Searching());
      QVERIFY(dialog.Progress()->isVisible());
      QCOMPARE(dialog.Progress()->maximum(), 254);
      // The second half of the condition covers a sweep that ends between two polls: the bar is
      // hidden by then, and waiting for its value alone could run into the deadline.
      QTRY_VERIFY_WITH_TIMEOUT(dialog.Progress()->value() > 100 || !dialog.Progress()->isVisible(), kDeadlineMs);
      Grab(dialog, QStringLiteral("search-dialog-sweeping.png"));
      // Both answers can be in before the sweep is over, so the row count and the hidden bar are
      // waited for separately.
      QTRY_COMPARE_WITH_TIMEOUT(dialog.List()->topLevelItemCount(), 2, kDeadlineMs);
      QTRY_VERIFY_WITH_TIMEOUT(!dialog.Progress()->isVisible(), kDeadlineMs);
      QVERIFY(messages_.empty());

      // Replies may arrive in any order; sorting makes the row index predictable.
      dialog.List()->sortItems(0, Qt::AscendingOrder);
      for (int i = 0; i < 2; ++i) {
        const Receiver& r = kReceivers[i];
        QCOMPARE(RowTexts(dialog.List()->topLevelItem(i)),
                 (QStringList{r.address, QStringLiteral("41071"), r.model, r.name}));
      }
      dialog.List()->topLevelItem(1)->setSelected(true);
      Grab(dialog, QStringLiteral("search-dialog.png"));
    }
    QCOMPARE(CSearchDlg::LastTable().Count(), std::size_t{2});

    CSearchDlg reopened(Setup());
    QVERIFY(!reopened.Searching());
    QCOMPARE(reopened.List()->topLevelItemCount(), 2);
    QStringList addresses;
    for (int i = 0; i < 2; ++i) addresses << reopened.List()->topLevelItem(i)->text(0);
    addresses.sort();
    QCOMPARE(addresses, (QStringList{"127.0.71.2", "127.0.71.3"}));
  }

  // Actions are steps joined by '+'. Outcome 1 goes with a chosen row and 2 with Offline; 3 is
  // also the value before any action. Since 3 covers several endings, the open and cancelled
  // columns tell them apart: Escape closes as cancelled, Enter without a click closes as accepted,
  // and Open without a row closes nothing.
  void outcomes_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("open");  // the dialog is still shown afterwards
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("address");  // the chosen row, empty for none

    QTest::newRow("Open on the second row") << "select1+open" << 1 << false << false << "127.0.71.11";
    QTest::newRow("Open without a row") << "open" << 3 << true << false << "";
    QTest::newRow("Offline") << "offline" << 2 << false << false << "";
    QTest::newRow("close box") << "close" << 3 << false << true << "";
    QTest::newRow("Escape") << "escape" << 3 << false << true << "";
    QTest::newRow("click on a row keeps it open") << "click0" << 1 << true << false << "127.0.71.10";
    QTest::newRow("click, then Enter") << "click1+enter" << 1 << false << false << "127.0.71.11";
    QTest::newRow("Enter before any click") << "enter" << 3 << false << false << "";
  }

  void outcomes() {
    QFETCH(QString, action);
    QFETCH(int, outcome);
    QFETCH(bool, open);
    QFETCH(bool, cancelled);
    QFETCH(QString, address);
    FillTable({Row("127.0.71.10", "FIRST", "MODEL-A"), Row("127.0.71.11", "SECOND", "MODEL-B")});

    CSearchDlg dialog(Setup());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(static_cast<int>(dialog.Result().outcome), 3);
    for (const QString& step : action.split('+')) {
      // Selects without a mouse event, so this row covers Open working from the selection alone,
      // apart from the click handling.
      if (step == "select1") dialog.List()->topLevelItem(1)->setSelected(true);
      if (step == "open") dialog.Button(CSearchDlg::kIdOpen)->click();
      if (step == "offline") dialog.Button(CSearchDlg::kIdOffline)->click();
      if (step == "close") dialog.close();
      if (step == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
      if (step == "enter") QTest::keyClick(dialog.List(), Qt::Key_Return);
      // The last character is the row number, so "click1" clicks row 1 and only single-digit rows
      // can be written this way. "select1" does not match the prefix.
      if (step.startsWith("click")) ClickRow(dialog, step.back().digitValue());
    }

    const SearchResult& result = dialog.Result();
    QCOMPARE(static_cast<int>(result.outcome), outcome);
    QCOMPARE(dialog.isVisible(), open);
    QCOMPARE(result.cancelled, cancelled);
    QCOMPARE(result.address, address);
    if (!address.isEmpty()) {
      // The two addresses differ only in their last number, .10 or .11, which is enough to pick
      // the expected name and model.
      const bool second = address.endsWith(".11");
      QCOMPARE(result.name, second ? QString("SECOND") : QString("FIRST"));
      QCOMPARE(result.model, second ? QString("MODEL-B") : QString("MODEL-A"));
      QCOMPARE(result.port, QString("41071"));
    }
    // The dialog code is compared only once the dialog has closed; while it is open no final code
    // has been set.
    if (!open) QCOMPARE(dialog.result(), cancelled ? int(QDialog::Rejected) : int(QDialog::Accepted));
  }

  // Closing or destroying the dialog mid-sweep ends both search threads first,
  // and nothing they queued arrives afterwards.
  void closingDuringSweepEndsTheSearch_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Offline") << "offline";
    QTest::newRow("close box") << "close";
    QTest::newRow("destroyed") << "destroy";
  }

  void closingDuringSweepEndsTheSearch() {
    QFETCH(QString, how);
    FillTable({});
    auto dialog = std::make_unique<CSearchDlg>(Setup());
    dialog->show();
    dialog->OnSearch();
    QVERIFY(dialog->Searching());
    // Waits for more than 10 of the 254 steps, so the sweep is well under way but far from done
    // when the dialog ends.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->Progress()->value() > 10, kDeadlineMs);
    if (how == "offline") dialog->Button(CSearchDlg::kIdOffline)->click();
    if (how == "close") dialog->close();
    if (how == "destroy") dialog.reset();
    if (dialog) {
      QVERIFY(!dialog->Searching());
      QVERIFY(!dialog->Progress()->isVisible());
    }
    // Delivers whatever the search threads may still have queued. Without this the checks below
    // would pass simply because no event had been handled yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (dialog) QVERIFY(!dialog->Progress()->isVisible());
    // The port is free again: a new search binds it.
    CSearchDlg next(Setup());
    next.OnSearch();
    // Searching() stays false when the port cannot be bound, as searchReportsTakenPort shows, so
    // true here proves that the earlier search released it.
    QVERIFY(next.Searching());
    QVERIFY(messages_.empty());
  }

  void searchReportsTakenPort() {
    // Holds the same address and port the search needs. It must stay in scope until OnSearch() has
    // returned. The failure is reported inside that call, so the checks need no event loop.
    UdpSocket holder;
    QVERIFY(holder.Open(kLocal, kPort));
    FillTable({Row("127.0.71.10", "FIRST", "MODEL-A")});
    CSearchDlg dialog(Setup());
    dialog.OnSearch();
    QVERIFY(!dialog.Searching());
    QVERIFY(!dialog.Progress()->isVisible());
    QCOMPARE(messages_.size(), std::size_t{1});
    QCOMPARE(messages_[0].title, QString("Warming"));
    QCOMPARE(messages_[0].text, QString("Winsock error!"));
  }

  void captionsFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("English") << 1 << QStringList{"Search", "Open", "Offline"}
                             << QStringList{"Device ID", "Port", "Model", "Name"};
    QTest::newRow("Chinese") << 2 << QStringList{"搜索", "打开", "离线"}
                             << QStringList{"设备地址", "端口", "型号", "名称"};
  }

  void captionsFollowTheLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, columns);
    CSearchDlg dialog(Setup(static_cast<Language>(language)));
    // Same order as the captions in the data rows, because both are read with the same index.
    const int ids[] = {CSearchDlg::kIdSearch, CSearchDlg::kIdOpen, CSearchDlg::kIdOffline};
    for (int i = 0; i < 3; ++i) QCOMPARE(dialog.Button(ids[i])->text(), buttons[i]);
    QStringList shown;
    for (int c = 0; c < 4; ++c) shown << dialog.List()->headerItem()->text(c);
    QCOMPARE(shown, columns);
    // The background's size, and every control inside it.
    QCOMPARE(dialog.size(), SkinSize(kSearchBackground));
    // Direct children only: geometry() is relative to the parent, so a nested widget's rectangle
    // could not be compared with the dialog's.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(dialog.rect().contains(child->geometry()), qPrintable(child->metaObject()->className()));
    }
  }

  void makerUrlIsASetting() {
    // Declared before the settings object, so the settings are written out and closed before the
    // directory is removed.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("panel.ini"), QSettings::IniFormat);
    QCOMPARE(CSearchDlg::MakerUrl(settings), QString("https://www.example.com/km730s"));
    settings.setValue("Links/makerUrl", "https://maker.example.org/");
    QCOMPARE(CSearchDlg::MakerUrl(settings), QString("https://maker.example.org/"));

    // The link keeps the full URL but shows it without the scheme and the trailing slash.
    SearchDlgSetup setup = Setup();
    setup.makerUrl = "https://maker.example.org/";
    CSearchDlg dialog(setup);
    QCOMPARE(dialog.Link()->url(), QString("https://maker.example.org/"));
    QCOMPARE(dialog.Link()->text(), QString("maker.example.org"));
    QCOMPARE(dialog.Link()->underlineMode(), 1);
  }
};

QTEST_MAIN(SearchDlgTest)
#include "SearchDlgTest.moc"
