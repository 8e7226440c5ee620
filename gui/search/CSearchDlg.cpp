/*
 * Lets the user search the network for receivers, pick one or go offline, and leaves the choice in
 * result_. DeviceSearch reports from its own threads; its callbacks are queued to the dialog's
 * thread, which fills the list and the table behind LastTable. Clicking a row or pressing Open
 * copies that row's texts into result_. Accepting and rejecting both end in done(), which stops
 * the search and records whether the dialog was cancelled.
 */
#include "search/CSearchDlg.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QSettings>
#include <QTreeWidget>
#include <QUrl>
#include <array>

#include "controls/CLinkLabel.h"
#include "controls/CSkinButton.h"
#include "controls/PanelStyle.h"
#include "controls/Skin.h"
#include "link/Discovery.h"
#include "link/Frame.h"
#include "search/SearchTexts.h"

namespace km730s {

namespace {

constexpr const char* kWarmingTitle = "Warming";
constexpr const char* kWinsockError = "Winsock error!";

// The last column is ours: whether a remembered receiver has answered.
constexpr std::array kColumnWidths{150, 100, 100, 100, 206};

struct ButtonPlace {
  int id;
  QRect geometry;
};
constexpr std::array kButtonPlaces{
    ButtonPlace{CSearchDlg::kIdSearch, QRect(20, 90, 80, 20)},
    ButtonPlace{CSearchDlg::kIdOpen, QRect(120, 90, 80, 20)},
    ButtonPlace{CSearchDlg::kIdOffline, QRect(220, 90, 80, 20)},
};
constexpr QRect kListPlace(20, 160, 660, 260);
constexpr QRect kProgressPlace(20, 430, 660, 16);
constexpr QRect kLinkPlace(500, 100, 140, 20);

// Report-style list with grid lines between rows and columns, in the panel's
// dark colours. The selection keeps its colours when the dialog is not the
// active window.
constexpr const char* kListStyle =
    "QTreeWidget { background: #0b1218; color: #e6eef2; border: 1px solid #2a3642; }"
    "QHeaderView { background: #1b222c; }"
    "QHeaderView::section { background: #1b222c; color: #cfd8de; border: none;"
    " border-right: 1px solid #2a3642; border-bottom: 1px solid #2a3642; padding: 2px 4px; }"
    "QTreeWidget::item { border-right: 1px solid #24303a; border-bottom: 1px solid #24303a; }"
    "QTreeWidget::item:selected { background: #0d858a; color: white; }";

// The label shows the address's host, which fits its 140 pixels; the whole
// address is the tooltip and the target.
QString ShownLinkText(const QString& url) {
  const QString host = QUrl(url).host();
  // An address without a scheme parses as a path with no host, so it is shown whole.
  return host.isEmpty() ? url : host;
}

}  // namespace

DeviceTable& CSearchDlg::LastTable() {
  // One table serves all dialogs and outlives them, so the rows found last remain until OnSearch
  // clears them.
  static DeviceTable table;
  return table;
}

QString CSearchDlg::MakerUrl(const QSettings& settings) {
  const QString key = QStringLiteral("%1/%2").arg(QLatin1String(kUrlGroup), QLatin1String(kUrlKey));
  const QString url = settings.value(key).toString().trimmed();
  // A missing, empty or all-blank setting falls back to the default address.
  return url.isEmpty() ? QString::fromLatin1(kDefaultUrl) : url;
}

CSearchDlg::CSearchDlg(SearchDlgSetup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup)) {
  SearchCallbacks callbacks;
  // The search's threads only post; the dialog's thread touches the widgets.
  // Queued calls to a dialog that is gone are dropped with it, and the
  // threads are joined before it goes.
  callbacks.onProgress = [this](int host, int lastHost) {
    QMetaObject::invokeMethod(
        this, [this, host, lastHost] { ShowSweepProgress(host, lastHost); }, Qt::QueuedConnection);
  };
  // The entry is captured by value, because the reference may no longer be valid when the queued
  // call runs.
  callbacks.onDevice = [this](const DeviceEntry& entry) {
    QMetaObject::invokeMethod(
        this, [this, entry] { AddFoundDevice(entry); }, Qt::QueuedConnection);
  };
  callbacks.onSweepDone = [this](int) {
    QMetaObject::invokeMethod(
        this, [this] { EndSweep(); }, Qt::QueuedConnection);
  };
  search_ = std::make_unique<DeviceSearch>(std::move(callbacks));

  result_.outcome = SearchOutcome::kNone;
  setWindowIcon(SkinIcon(kIconApp));
  const QSize background = SkinSize(kSearchBackground);
  // The fallback size still holds the fixed layout: the list ends at x 680 and the progress bar at
  // y 446.
  setFixedSize(background.isValid() ? background : QSize(700, 460));
  // The controls must exist before ApplyLanguage, which writes to the buttons and the list without
  // checking them.
  BuildControls();
  ApplyLanguage();
  ListStartRows();
}

// The threads must end while the members their callbacks reach through this still exist. Child
// widgets are destroyed after this body, so the progress bar can still be hidden here.
CSearchDlg::~CSearchDlg() { StopSearch(); }

void CSearchDlg::BuildControls() {
  // The id decides which member receives the button, and any id other than search or open lands in
  // offlineButton_. A new entry in kButtonPlaces therefore needs its own case below.
  for (const auto& place : kButtonPlaces) {
    auto* button = new CSkinButton(this);
    button->SetControlId(place.id);
    button->SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
    button->setGeometry(place.geometry);
    (place.id == kIdSearch ? searchButton_ : place.id == kIdOpen ? openButton_ : offlineButton_) = button;
  }
  connect(searchButton_, &QAbstractButton::clicked, this, &CSearchDlg::OnSearch);
  connect(openButton_, &QAbstractButton::clicked, this, &CSearchDlg::OnOpen);
  connect(offlineButton_, &QAbstractButton::clicked, this, &CSearchDlg::OnOffline);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("list%1").arg(kIdList));
  list_->setGeometry(kListPlace);
  // The column count follows kColumnWidths, so that array has to keep step with the titles set in
  // ApplyLanguage.
  list_->setColumnCount(static_cast<int>(kColumnWidths.size()));
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setStyleSheet(QString::fromLatin1(kListStyle));
  // Dragging a header changes only the visual order. Texts are read and written by logical column,
  // so TakeSelectedRow still finds the address in column 0.
  list_->header()->setSectionsMovable(true);
  list_->header()->setStretchLastSection(false);
  for (std::size_t column = 0; column < kColumnWidths.size(); ++column) {
    list_->setColumnWidth(static_cast<int>(column), kColumnWidths[column]);
  }
  connect(list_, &QTreeWidget::itemClicked, this, [this] { OnListClick(); });

  progress_ = new QProgressBar(this);
  progress_->setGeometry(kProgressPlace);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setStyleSheet(QString::fromLatin1(kPanelProgressStyle));
  progress_->hide();

  link_ = new CLinkLabel(this);
  link_->SetControlId(kIdLink);
  link_->setGeometry(kLinkPlace);
  // An address given in the setup wins over the stored setting.
  const QString url = setup_.makerUrl.isEmpty() ? MakerUrl(QSettings()) : setup_.makerUrl;
  link_->SetText(ShownLinkText(url));
  link_->SetURL(url);
  link_->SetUnderline(1);
  BuildAddressControls();
}

void CSearchDlg::ApplyLanguage() {
  setWindowTitle(SearchWindowTitle(setup_.language));
  for (CSkinButton* button : {searchButton_, openButton_, offlineButton_}) {
    button->setText(SearchButtonText(button->controlId(), setup_.language));
  }
  // The state title is appended after the regular titles, so it heads the last column.
  list_->setHeaderLabels(SearchColumnTitles(setup_.language)
                         << SearchExtra(SearchExtraText::kStateColumn, setup_.language));
  ApplyAddressLanguage();
}

CSkinButton* CSearchDlg::Button(int id) const {
  switch (id) {
    case kIdSearch:
      return searchButton_;
    case kIdOpen:
      return openButton_;
    case kIdOffline:
      return offlineButton_;
    case kIdOpenAddress:
      return openAddressButton_;
    default:
      // Unknown ids give null, so callers have to check.
      return nullptr;
  }
}

bool CSearchDlg::Searching() const { return search_ && search_->Running(); }

void CSearchDlg::AddRow(const DeviceEntry& entry, bool marked) {
  auto* item = new QTreeWidgetItem(list_);
  item->setText(0, QString::fromStdString(entry.address));
  item->setText(1, QString::fromStdString(entry.port));
  item->setText(2, QString::fromStdString(entry.model));
  item->setText(3, QString::fromStdString(entry.name));
  SetRowMarked(item, marked);
}

void CSearchDlg::OnSearch() {
  // Stopping joins both threads at once; a restart binds the port afresh.
  StopSearch();
  // Cleared together with the list: an address left in the table would make AddFoundDevice drop
  // its new reply.
  LastTable().Clear();
  list_->clear();
  ListRemembered();
  progress_->setRange(0, kLastSweepHost);
  // The range is set first because QProgressBar ignores a value outside it.
  progress_->setValue(0);
  std::vector<Ipv4> remembered;
  for (const DeviceEntry& row : setup_.remembered) {
    Ipv4 octets{};
    // Remembered addresses that do not parse are left out of the extra targets, without a warning.
    if (ParseIpv4(row.address, octets)) remembered.push_back(octets);
  }
  search_->SetExtraTargets(std::move(remembered));
  std::string error;
  // On failure the old results are already gone. The missing local address is reported in its own
  // words, while other errors share one general text.
  if (!search_->Start(setup_.port, &error)) {
    progress_->hide();
    const bool noAddress = error == kNoLocalAddressText;
    Warn(noAddress ? QString::fromStdString(error) : QString::fromLatin1(kWinsockError));
    return;
  }
  progress_->show();
}

void CSearchDlg::ShowSweepProgress(int host, int lastHost) {
  // The sweep may report a different last host from the one assumed in OnSearch. The range is
  // corrected before the value, which would be ignored if it lay beyond the old maximum.
  if (progress_->maximum() != lastHost) progress_->setRange(0, lastHost);
  progress_->setValue(host);
}

// Runs on the dialog's thread through the queued callback, so the table and the list change
// together without a lock.
void CSearchDlg::AddFoundDevice(const DeviceEntry& entry) {
  // The table refuses a second row for an address and rows past its size.
  if (!LastTable().Add(entry)) return;
  // A remembered row that answers takes the reply's texts and loses its mark.
  if (QTreeWidgetItem* row = FindRow(QString::fromStdString(entry.address))) {
    row->setText(1, QString::fromStdString(entry.port));
    row->setText(2, QString::fromStdString(entry.model));
    row->setText(3, QString::fromStdString(entry.name));
    SetRowMarked(row, false);
    return;
  }
  AddRow(entry, false);
}

void CSearchDlg::EndSweep() { progress_->hide(); }

void CSearchDlg::Warn(const QString& text) {
  // Without a message hook the warning is dropped.
  if (setup_.hooks.message) setup_.hooks.message(this, QString::fromLatin1(kWarmingTitle), text);
}

bool CSearchDlg::TakeSelectedRow() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  // With nothing selected, result_ keeps what an earlier click put there.
  if (selected.isEmpty()) return false;
  const QTreeWidgetItem* row = selected.first();
  // Read from the row rather than the table, so a remembered receiver that has not answered can be
  // chosen too.
  result_.address = row->text(0);
  result_.port = row->text(1);
  result_.model = row->text(2);
  result_.name = row->text(3);
  result_.outcome = SearchOutcome::kOpen;
  return true;
}

void CSearchDlg::OnOpen() {
  // The selection is read again here, since a row reached with the arrow keys sends no
  // itemClicked. Without a selection the dialog stays open.
  if (!TakeSelectedRow()) return;
  StopSearch();
  accept();
}

void CSearchDlg::OnListClick() { TakeSelectedRow(); }

void CSearchDlg::OnOffline() {
  // Only the outcome changes; address and other texts from an earlier click stay in result_.
  result_.outcome = SearchOutcome::kOffline;
  StopSearch();
  accept();
}

void CSearchDlg::StopSearch() {
  // Runs more than once on some paths: OnOpen calls it, then accept() leads to done(), which calls
  // it again.
  if (search_) search_->Stop();
  if (progress_) progress_->hide();
}

void CSearchDlg::done(int result) {
  StopSearch();
  // The outcome is not reset on cancel. Clicking a row and then pressing Escape leaves kOpen with
  // cancelled set, so a caller must look at cancelled first.
  result_.cancelled = result != QDialog::Accepted;
  QDialog::done(result);
}

void CSearchDlg::closeEvent(QCloseEvent* event) {
  StopSearch();
  // For a visible dialog the base class calls reject(), so closing the window also passes through
  // done() and counts as cancelled.
  QDialog::closeEvent(event);
}

void CSearchDlg::keyPressEvent(QKeyEvent* event) {
  // Enter is the dialog's OK: it closes with the outcome as it stands, so a
  // clicked row connects.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // In the address field it opens the typed address instead.
    if (addressField_->hasFocus()) {
      OnOpenAddress();
      // Returning here keeps Enter from also reaching accept() below, which would close with the
      // earlier outcome.
      return;
    }
    accept();
    return;
  }
  // Other keys keep QDialog's handling, such as Escape rejecting the dialog.
  QDialog::keyPressEvent(event);
}

void CSearchDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap tile = SkinPixmap(kSearchBackground, devicePixelRatioF());
  if (tile.isNull()) {
    // Without the skin image the plain window colour is painted, matching the constructor's
    // fallback size.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    return;
  }
  painter.drawTiledPixmap(rect(), tile);
}

}  // namespace km730s
