// What the receiver tells the window. The link's threads only emit the
// bridge's signals; every handler here runs on the UI thread, which alone
// writes the model and the controls.
#include <QAction>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "link/Frame.h"

namespace km730s {

namespace {
constexpr const char* kLinkConnect = "Connect";
constexpr const char* kLinkDisconnect = "Disconnect";
constexpr const char* kLinkLostText =
    "The receiver stopped acknowledging commands; the link is offline. Connect again.";
}  // namespace

void CPanelDlg::ConnectLinkHandlers() {
  connect(MenuAction(kMenuConnect), &QAction::triggered, this, &CPanelDlg::OnConnect);
  connect(MenuAction(kMenuDisconnect), &QAction::triggered, this, &CPanelDlg::OnDisconnect);
  connect(MenuAction(kMenuUpdate), &QAction::triggered, this, &CPanelDlg::OnUpdateDevice);
  connect(applyAddress_, &QAbstractButton::clicked, this, &CPanelDlg::OnApplyAddress);

  // Queued even from Tick on this thread, so events keep the order the link
  // produced them in.
  constexpr auto kQueued = Qt::QueuedConnection;
  connect(&bridge_, &LinkBridge::statusReply, this, &CPanelDlg::OnStatusReply, kQueued);
  connect(&bridge_, &LinkBridge::presetReply, this, &CPanelDlg::OnPresetReply, kQueued);
  connect(&bridge_, &LinkBridge::levelReport, this, &CPanelDlg::OnLevelReport, kQueued);
  connect(&bridge_, &LinkBridge::stateNotice, this, &CPanelDlg::OnStateNotice, kQueued);
  connect(&bridge_, &LinkBridge::addressReply, this, &CPanelDlg::OnAddressReply, kQueued);
  connect(
      &bridge_, &LinkBridge::reportsResumed, this,
      [this] {
        SetLinkIndicator(true, true);
        OnLinkResumed();
      },
      kQueued);
  connect(&bridge_, &LinkBridge::reportSilence, this, &CPanelDlg::OnReportSilence, kQueued);
  connect(&bridge_, &LinkBridge::connectFailed, this, &CPanelDlg::OnConnectFailed, kQueued);
  connect(&bridge_, &LinkBridge::addressChanged, this, &CPanelDlg::OnAddressChanged, kQueued);
  connect(
      &bridge_, &LinkBridge::addressChangeTimedOut, this, [this] { Warn(QString::fromLatin1(kTextChangeIpError)); },
      kQueued);
  connect(&bridge_, &LinkBridge::linkLost, this, &CPanelDlg::OnLinkLost, kQueued);
  connect(&bridge_, &LinkBridge::socketError, this, &CPanelDlg::OnSocketError, kQueued);
  connect(&bridge_, &LinkBridge::sessionState, this, &CPanelDlg::OnSessionState, kQueued);
  connect(&bridge_, &LinkBridge::presetsMissing, this, &CPanelDlg::OnPresetsMissing, kQueued);
}

void CPanelDlg::SetLinkIndicator(bool lit, bool connectText) {
  connection_->SetCheck(lit ? 1 : 0);
  if (language_ == Language::kChinese) {
    connection_->setText(ConnectionText(connectText, language_));
  } else {
    connection_->setText(QString::fromLatin1(connectText ? kLinkConnect : kLinkDisconnect));
  }
}

void CPanelDlg::OnStatusReply(const StatusReply& reply, bool completedConnect) {
  if (completedConnect) OnReadBackStarts(reply);
  ApplyStatusReply(model_, reply);
  // The first reply only completes the connect; the read-back it started
  // ends with a second status request whose reply refreshes the window.
  if (completedConnect) return;
  SelectChannelView(model_.channelSelection, false);
  settings_.WriteChannelSelection(model_.channelSelection);
  ShowPreset(model_.link.reportedPreset[model_.ShownChannel()]);
  SetChannelControlsFromModel();
  SetLinkIndicator(IsConnected(), true);
  ForgetHistory();  // the receiver's state replaces what the steps were made on
  OnReadBackDone();
}

void CPanelDlg::OnPresetReply(const PresetReply& reply) { ApplyPresetReply(model_, reply); }

void CPanelDlg::OnLevelReport(const LevelReport& report, bool connected) {
  ApplyLevelReport(model_, report);
  // A report queued before a Disconnect must not light the meters after it.
  if (!connected || !IsConnected()) return;
  if (connection_->GetCheck() == 0) SetLinkIndicator(true, true);
  for (int c = 0; c < kChannels; ++c) ShowLevel(LevelToSegments(model_.link.level[c]), c + 1);
}

void CPanelDlg::OnStateNotice(const StateNotice& notice) {
  ApplyStateNotice(model_, notice);
  const int reported = model_.link.reportedPreset[model_.ShownChannel()];
  // ShowPreset applies the slot's bands as well.
  if (reported != shownPreset_) ShowPreset(reported);
  SetChannelControlsFromModel();
}

void CPanelDlg::OnAddressReply(const AddressReply& reply) {
  ApplyAddressReply(model_, reply);
  Ipv4 octets{};
  if (ParseIpv4(reply.address, octets)) receiverAddress_ = QString::fromStdString(reply.address);
  // A port the socket cannot use is refused; the old one stays.
  if (reply.port > 0 && reply.port <= 65535) linkPort_ = static_cast<uint16_t>(reply.port);
}

void CPanelDlg::OnReportSilence() {
  MarkLinkDown();
  SetLinkIndicator(false, false);
  ShowLevel(0, 1);
  ShowLevel(0, 2);
}

void CPanelDlg::OnConnectFailed() {
  MarkLinkDown();
  SetLinkIndicator(false, false);
  // Reconnecting on its own, the panel tries again without a dialog.
  if (autoReconnect_) return;
  Warn(receiverAddress_ + QString::fromLatin1(kTextConnectFail));
}

void CPanelDlg::OnAddressChanged() {
  SetLinkIndicator(false, false);
  Warn(QString::fromLatin1(kTextIpChanged));
}

void CPanelDlg::OnLinkLost() {
  MarkLinkDown();
  SetLinkIndicator(false, false);
  if (autoReconnect_) return;
  Warn(QString::fromLatin1(kLinkLostText));
}

void CPanelDlg::OnSocketError() {
  // Raised by the receive side: titled with the application's name.
  if (hooks_.message) hooks_.message(this, windowTitle(), QString::fromLatin1(kTextWinsockError));
}

}  // namespace km730s
