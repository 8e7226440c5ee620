// The search dialog's own additions: the receivers remembered from earlier
// sessions, listed before any sweep and marked until they answer, and the
// field that opens a receiver by its address without a sweep.
#include <QBrush>
#include <QFont>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>

#include "controls/CSkinButton.h"
#include "controls/Skin.h"
#include "link/Frame.h"
#include "search/CSearchDlg.h"
#include "search/SearchTexts.h"

namespace km730s {

namespace {

constexpr QRect kAddressFieldPlace(20, 128, 150, 20);
constexpr QRect kOpenAddressPlace(180, 128, 130, 20);
constexpr const char* kFieldStyle =
    "QLineEdit { background: #0b1218; color: #e6eef2; border: 1px solid #2a3642; padding: 0 4px; }";
const QColor kMarkedColour(0x7d, 0x8a, 0x96);
constexpr int kMarkedRole = Qt::UserRole + 1;

}  // namespace

void CSearchDlg::BuildAddressControls() {
  addressField_ = new QLineEdit(this);
  addressField_->setObjectName(QStringLiteral("openAddress"));
  addressField_->setGeometry(kAddressFieldPlace);
  addressField_->setStyleSheet(QString::fromLatin1(kFieldStyle));
  addressField_->setMaxLength(15);

  openAddressButton_ = new CSkinButton(this);
  openAddressButton_->SetControlId(kIdOpenAddress);
  openAddressButton_->SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
  // Wider than the skin's button image, which is drawn to the button's size.
  openAddressButton_->setFixedSize(kOpenAddressPlace.size());
  openAddressButton_->setGeometry(kOpenAddressPlace);
  connect(openAddressButton_, &QAbstractButton::clicked, this, &CSearchDlg::OnOpenAddress);
}

void CSearchDlg::ApplyAddressLanguage() {
  addressField_->setPlaceholderText(SearchExtra(SearchExtraText::kAddressCaption, setup_.language));
  openAddressButton_->setText(SearchExtra(SearchExtraText::kOpenAddress, setup_.language));
}

void CSearchDlg::ListStartRows() {
  // Remembered receivers first, newest first; one that answered the last
  // search is listed with that answer and unmarked.
  for (const DeviceEntry& row : setup_.remembered) {
    const auto& answered = LastTable().Rows();
    const auto found =
        std::find_if(answered.begin(), answered.end(), [&](const DeviceEntry& e) { return e.address == row.address; });
    if (found == answered.end()) {
      AddRow(row, true);
    } else {
      AddRow(*found, false);
    }
  }
  for (const DeviceEntry& row : LastTable().Rows()) {
    if (!FindRow(QString::fromStdString(row.address))) AddRow(row, false);
  }
}

void CSearchDlg::ListRemembered() {
  for (const DeviceEntry& row : setup_.remembered) AddRow(row, true);
}

void CSearchDlg::SetRowMarked(QTreeWidgetItem* row, bool marked) {
  row->setData(0, kMarkedRole, marked);
  row->setText(kStateColumn, marked ? SearchExtra(SearchExtraText::kRemembered, setup_.language) : QString());
  QFont font = row->font(0);
  font.setItalic(marked);
  for (int column = 0; column < list_->columnCount(); ++column) {
    row->setFont(column, font);
    // An empty brush returns the row to the list's own colours.
    row->setForeground(column, marked ? QBrush(kMarkedColour) : QBrush());
  }
}

QTreeWidgetItem* CSearchDlg::FindRow(const QString& address) const {
  const QList<QTreeWidgetItem*> rows = list_->findItems(address, Qt::MatchExactly, 0);
  return rows.isEmpty() ? nullptr : rows.first();
}

bool CSearchDlg::IsMarked(const QString& address) const {
  const QTreeWidgetItem* row = FindRow(address);
  return row && row->data(0, kMarkedRole).toBool();
}

void CSearchDlg::OnOpenAddress() {
  Ipv4 octets{};
  const std::string typed = addressField_->text().trimmed().toStdString();
  // 0.0.0.0 and the broadcast address name no receiver.
  if (!ParseIpv4(typed, octets) || octets == Ipv4{0, 0, 0, 0} || octets == Ipv4{255, 255, 255, 255}) {
    Warn(SearchExtra(SearchExtraText::kBadAddress, setup_.language));
    return;
  }
  result_ = SearchResult{};
  result_.outcome = SearchOutcome::kOpen;
  result_.address = QString::fromStdString(Endpoint{octets, 0}.AddressText());
  // A remembered receiver keeps its name and model.
  for (const DeviceEntry& row : setup_.remembered) {
    if (row.address != result_.address.toStdString()) continue;
    result_.port = QString::fromStdString(row.port);
    result_.model = QString::fromStdString(row.model);
    result_.name = QString::fromStdString(row.name);
  }
  StopSearch();
  accept();
}

}  // namespace km730s
