// The link through a loss: the settings at the moment it went down, the
// question when a reconnect's read-back finds edits made meanwhile, the
// reconnect switch, and the receivers remembered for the search dialog.
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "link/Frame.h"
#include "search/RememberedReceivers.h"

namespace km730s {

void CPanelDlg::SetAutoReconnect(bool on) {
  autoReconnect_ = on;
  settings_.WriteAutoReconnect(on);
  if (QAction* action = MenuAction(kMenuAutoReconnect); action && action->isChecked() != on) action->setChecked(on);
  if (link_) link_->SetAutoReconnect(on);
  if (on) {
    if (link_) ShowSessionStatus(link_->Session());
    return;
  }
  // No countdown any more: the indicator says what it says without one.
  ShowLinkStatus({});
  if (connection_->text() == LinkTextOf(LinkText::kIndicatorReconnect, language_)) SetLinkIndicator(false, false);
}

void CPanelDlg::WatchSession() {
  const SessionStatus status = link_->Session();
  if (IsConnected() && status.state == SessionState::kOnline) offlineEdits_.Online(model_);
  if (autoReconnect_) ShowSessionStatus(status);
}

void CPanelDlg::OnSessionState(const SessionStatus& status) {
  if (status.state == SessionState::kOffline) MarkLinkDown();
  ShowSessionStatus(status);
}

void CPanelDlg::ShowSessionStatus(const SessionStatus& status) {
  QString text;
  const bool waiting = status.state == SessionState::kOffline && status.nextAttemptIn;
  const bool trying = status.state == SessionState::kConnecting && status.offlineSince;
  if (autoReconnect_ && waiting) {
    // Whole seconds, rounded up, so the text never says 0 before the attempt.
    const long long seconds = (status.nextAttemptIn->count() + 999) / 1000;
    text = LinkTextOf(LinkText::kReconnectingIn, language_).arg(std::max<long long>(seconds, 1));
  } else if (autoReconnect_ && trying) {
    text = LinkTextOf(LinkText::kReconnectingNow, language_);
  }
  const bool reconnecting = !text.isEmpty();
  if (!reconnecting && !missingPresets_.isEmpty()) {
    text = LinkTextOf(LinkText::kPresetsMissing, language_).arg(missingPresets_);
  }
  if (text != linkStatus_->text() || linkStatus_->isHidden() != text.isEmpty()) ShowLinkStatus(text);
  if (!reconnecting) return;
  const QString caption = LinkTextOf(LinkText::kIndicatorReconnect, language_);
  if (connection_->GetCheck() != 0 || connection_->text() != caption) {
    connection_->SetCheck(0);
    connection_->setText(caption);
  }
}

void CPanelDlg::OnPresetsMissing(const QString& presets) {
  missingPresets_ = presets;
  ShowSessionStatus(link_ ? link_->Session() : SessionStatus{});
}

void CPanelDlg::MarkLinkDown() {
  // Before the first connect the model holds no receiver's settings to keep.
  if (!link_ || !everConnected_) return;
  offlineEdits_.LinkDown(model_, link_->Receiver());
}

void CPanelDlg::OnReadBackStarts(const StatusReply& reply) {
  everConnected_ = true;
  if (!missingPresets_.isEmpty()) {
    missingPresets_.clear();
    ShowSessionStatus(link_->Session());
  }
  // Before the reply is applied: the model still holds ours.
  offlineEdits_.ReadBackStarts(model_, reply, link_->Receiver());
  RememberOpenedReceiver();
}

void CPanelDlg::OnLinkResumed() {
  const OfflineEdits held = offlineEdits_.LinkResumed(model_);
  // Waiting to reconnect, Send held the edits back; the receiver was only
  // silent and is back without a read-back, so they go out now. Without
  // the switch they went out at once.
  if (autoReconnect_ && held.Any()) Send(OfflineEditSequence(model_, held));
}

void CPanelDlg::OnReadBackDone() {
  if (!offlineEdits_.QuestionPending() || askingAboutEdits_) return;
  // Asked once the window shows the receiver's state, outside the handler.
  askingAboutEdits_ = true;
  QTimer::singleShot(0, this, &CPanelDlg::AskAboutOfflineEdits);
}

QString CPanelDlg::DescribeOfflineEdits(const OfflineEdits& edits) const {
  QStringList items;
  for (int c = 0; c < kChannels; ++c) {
    const QString channel = c == 0 ? QStringLiteral("A") : QStringLiteral("B");
    const ChannelEdits& e = edits.channels[c];
    if (e.slot) items << LinkTextOf(LinkText::kEditsSlot, language_).arg(channel);
    for (int b = 0; b < kBands; ++b) {
      // A new slot brings all its bands; naming each would say nothing more.
      if (e.bands[b] && !e.slot)
        items << LinkTextOf(LinkText::kEditsBand, language_).arg(channel + QString::number(b + 1));
    }
    if (e.gain) items << LinkTextOf(LinkText::kEditsGain, language_).arg(channel);
    if (e.feedback) items << LinkTextOf(LinkText::kEditsFeedback, language_).arg(channel);
  }
  return items.join(language_ == Language::kChinese ? QStringLiteral("、") : QStringLiteral(", "));
}

void CPanelDlg::AskAboutOfflineEdits() {
  askingAboutEdits_ = false;
  if (!offlineEdits_.QuestionPending() || closing_) return;
  QMessageBox box(QMessageBox::Question, LinkTextOf(LinkText::kEditsTitle, language_),
                  LinkTextOf(LinkText::kEditsQuestion, language_).arg(DescribeOfflineEdits(offlineEdits_.Edits())),
                  QMessageBox::NoButton, this);
  QPushButton* keep = box.addButton(LinkTextOf(LinkText::kEditsKeep, language_), QMessageBox::RejectRole);
  QPushButton* send = box.addButton(LinkTextOf(LinkText::kEditsSend, language_), QMessageBox::AcceptRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  if (hooks_.runDialog) {
    hooks_.runDialog(box);
  } else {
    box.exec();
  }
  if (box.clickedButton() == send) {
    SendOfflineEdits();
  } else {
    // The read-back already put the receiver's settings in the model.
    offlineEdits_.Settle();
  }
}

void CPanelDlg::SendOfflineEdits() {
  const OfflineEdits edits = offlineEdits_.Edits();
  RestoreOfflineEdits(model_, offlineEdits_.Ours(), edits);
  offlineEdits_.Settle();
  RefreshFromModel();
  // Built after the window took the model, so what goes out is what it shows.
  Send(OfflineEditSequence(model_, edits));
}

void CPanelDlg::RefreshFromModel() {
  ShowPreset(model_.Bank(model_.ShownChannel()).currentPreset);
  SetChannelControlsFromModel();
}

void CPanelDlg::RememberOpenedReceiver() {
  Ipv4 octets{};
  if (!ParseIpv4(receiverAddress_.toStdString(), octets)) return;
  std::vector<DeviceEntry> receivers = settings_.ReadReceivers();
  RememberReceiver(receivers, DeviceEntry{Endpoint{octets, 0}.AddressText(), Dec05(linkPort_), model_.link.Model(),
                                          model_.link.Name()});
  settings_.WriteReceivers(receivers);
}

}  // namespace km730s
