// Connect, Disconnect, Update Device and the address change: the window's
// commands that start, end or use the link. None of them waits on the
// network; stopping the link joins its threads, which end promptly.
#include <QAction>
#include <QTimer>

#include "app/CAddressEdit.h"
#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "link/Frame.h"
#include "search/CSearchDlg.h"
#include "update/CUpdateDlg.h"

namespace km730s {

namespace {

constexpr const char* kWarmingTitle = "Warming";

int RunModal(const DialogHooks& hooks, QDialog& dialog) {
  return hooks.runDialog ? hooks.runDialog(dialog) : dialog.exec();
}

}  // namespace

void CPanelDlg::Warn(const QString& text) {
  if (hooks_.message) hooks_.message(this, QString::fromLatin1(kWarmingTitle), text);
}

void CPanelDlg::StartupConnect() {
  if (closing_ || closeDone_) return;
  if (options_.openAtStart) {
    OpenReceiver();
  } else {
    OnConnect();
  }
}

void CPanelDlg::ShowReceiverAddress() {
  Ipv4 octets{};
  if (ParseIpv4(receiverAddress_.toStdString(), octets)) address_->SetAddress(octets);
}

void CPanelDlg::OpenReceiver() {
  Ipv4 receiver{};
  if (!ParseIpv4(receiverAddress_.toStdString(), receiver)) {
    // Only a search row or an address reply sets the text; neither gives this.
    Warn(receiverAddress_ + QString::fromLatin1(kTextConnectFail));
    return;
  }
  OpenLink(receiver);
}

void CPanelDlg::OnConnect() {
  if (IsConnected()) {
    Warn(QString::fromLatin1(kTextAlreadyConnect));
    return;
  }
  // The search binds the link port itself, so the link lets it go first.
  if (link_) link_->Close();

  SearchDlgSetup setup;
  setup.language = language_;
  setup.port = linkPort_;
  setup.hooks = hooks_;
  setup.makerUrl = CSearchDlg::MakerUrl(settings_.Store());
  CSearchDlg dialog(setup, this);
  if (options_.searchOnOpen) QTimer::singleShot(0, &dialog, &CSearchDlg::OnSearch);
  const int code = RunModal(hooks_, dialog);
  const SearchResult result = dialog.Result();
  // A clicked row has chosen the receiver, however the dialog then ends:
  // Offline and cancel show its address, a later Update sends to it.
  if (!result.address.isEmpty()) {
    receiverAddress_ = result.address;
    model_.link.SetName(result.name.toStdString());
    model_.link.SetModel(result.model.toStdString());
  }
  if (code != QDialog::Accepted || result.cancelled) {
    ShowReceiverAddress();
    close();  // cancelling the search ends the program
    return;
  }
  switch (result.outcome) {
    case SearchOutcome::kOpen:
      OpenReceiver();
      break;
    case SearchOutcome::kOffline:
      ShowReceiverAddress();
      break;
    case SearchOutcome::kNone:
      break;
  }
}

void CPanelDlg::OnDisconnect() {
  // Without a link there is no socket to send the report switch through.
  if (!link_) return;
  const bool wasConnected = IsConnected();
  link_->Disconnect();
  if (wasConnected) SetLinkIndicator(false, false);
}

void CPanelDlg::OnUpdateDevice() {
  UpdateDlgSetup setup;
  setup.receiverAddress = receiverAddress_;
  setup.port = linkPort_;
  setup.hooks = hooks_;
  setup.openImageName = hooks_.openImageName;
  CUpdateDlg dialog(setup, this);
  RunModal(hooks_, dialog);
}

void CPanelDlg::OnApplyAddress() {
  if (!link_) {
    Warn(QString::fromLatin1(kTextPleaseConnect));
    return;
  }
  switch (link_->ApplyAddress(address_->Address(), model_.link.Name(), model_.link.Model())) {
    case ApplyAddressResult::kAlreadySetting:
      Warn(QString::fromLatin1(kTextAlreadySettingIp));
      break;
    case ApplyAddressResult::kNotConnected:
      Warn(QString::fromLatin1(kTextPleaseConnect));
      break;
    case ApplyAddressResult::kSent:
      break;
  }
}

}  // namespace km730s
