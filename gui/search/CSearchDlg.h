#pragma once
// The search dialog: sweeps the panel's /24 for receivers, lists who answers
// and lets the user open one, work offline or cancel. The sweep and the
// receive loop run on the search's threads; their reports reach the dialog
// through queued calls, and both threads are joined before the dialog goes.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/DialogHooks.h"
#include "app/PanelTexts.h"
#include "link/DiscoveryFrames.h"
#include "link/UdpSocket.h"

class QLineEdit;
class QProgressBar;
class QSettings;
class QTreeWidget;
class QTreeWidgetItem;

namespace km730s {

class CLinkLabel;
class CSkinButton;
class DeviceSearch;

// The dialog's outcome code: what the caller does once it closes.
enum class SearchOutcome : int { kOpen = 1, kOffline = 2, kNone = 3 };

struct SearchResult {
  SearchOutcome outcome = SearchOutcome::kNone;
  bool cancelled = false;  // closed by Escape or the close box
  // The chosen row (outcome kOpen): the receiver address text, and the name
  // and model for the link state. The port column is not used.
  QString address;
  QString port;
  QString model;
  QString name;
};

struct SearchDlgSetup {
  Language language = Language::kEnglish;
  uint16_t port = kDefaultLinkPort;             // the link port the search binds and sweeps
  DialogHooks hooks = DialogHooks::Standard();  // its message boxes
  QString makerUrl;                             // the link label's target; empty: read from the settings
  // Receivers opened before, newest first: listed (marked until they answer)
  // before any sweep, and asked by the sweep as well.
  std::vector<DeviceEntry> remembered;
};

class CSearchDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdSearch = 1142;
  static constexpr int kIdOpen = 1143;
  static constexpr int kIdOffline = 1144;
  static constexpr int kIdList = 1061;
  static constexpr int kIdLink = 1155;
  static constexpr int kIdProgress = 1156;
  static constexpr int kIdOpenAddress = 1170;  // ours: opens the address typed beside it
  static constexpr int kStateColumn = 4;

  // The settings key of the maker's web address, and its default.
  static constexpr const char* kUrlGroup = "Links";
  static constexpr const char* kUrlKey = "makerUrl";
  static constexpr const char* kDefaultUrl = "https://www.example.com/km730s";

  explicit CSearchDlg(SearchDlgSetup setup = {}, QWidget* parent = nullptr);
  ~CSearchDlg() override;

  const SearchResult& Result() const { return result_; }

  // The rows of the last search; they outlive the dialog so a reopened one
  // shows them. Used on the interface thread only.
  static DeviceTable& LastTable();

  // The maker's web address from the settings (group "Links", key "makerUrl"),
  // the default when it is not set.
  static QString MakerUrl(const QSettings& settings);

  // Whether the search threads are running.
  bool Searching() const;

  // For tests and screenshots.
  QTreeWidget* List() const { return list_; }
  QProgressBar* Progress() const { return progress_; }
  CSkinButton* Button(int id) const;
  CLinkLabel* Link() const { return link_; }
  QLineEdit* AddressField() const { return addressField_; }
  // Whether the row of `address` is listed and still marked as not answered.
  bool IsMarked(const QString& address) const;

 public slots:
  void OnSearch();
  void OnOpen();
  void OnOffline();
  void OnListClick();
  // Opens the receiver whose address is typed in the field: the panel sends
  // it a status request, no sweep.
  void OnOpenAddress();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void ApplyLanguage();
  void BuildAddressControls();
  void ApplyAddressLanguage();
  void ListStartRows();
  void ListRemembered();
  void AddRow(const DeviceEntry& entry, bool marked);
  void SetRowMarked(QTreeWidgetItem* row, bool marked);
  QTreeWidgetItem* FindRow(const QString& address) const;
  void Warn(const QString& text);
  bool TakeSelectedRow();
  void StopSearch();
  void ShowSweepProgress(int host, int lastHost);
  void AddFoundDevice(const DeviceEntry& entry);
  void EndSweep();

  SearchDlgSetup setup_;
  SearchResult result_;
  std::unique_ptr<DeviceSearch> search_;
  CSkinButton* searchButton_ = nullptr;
  CSkinButton* openButton_ = nullptr;
  CSkinButton* offlineButton_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QProgressBar* progress_ = nullptr;
  CLinkLabel* link_ = nullptr;
  QLineEdit* addressField_ = nullptr;
  CSkinButton* openAddressButton_ = nullptr;
};

}  // namespace km730s
