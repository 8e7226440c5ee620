#pragma once
// Turns the link's callbacks (made on its own threads) into Qt signals that
// reach the window on the UI thread, so only the UI thread touches the model
// and the controls.
#include <QMetaType>
#include <QObject>
#include <QString>

#include "link/LinkListener.h"

Q_DECLARE_METATYPE(km730s::StatusReply)
Q_DECLARE_METATYPE(km730s::PresetReply)
Q_DECLARE_METATYPE(km730s::LevelReport)
Q_DECLARE_METATYPE(km730s::StateNotice)
Q_DECLARE_METATYPE(km730s::AddressReply)
Q_DECLARE_METATYPE(km730s::SessionStatus)

namespace km730s {

class LinkBridge : public QObject, public LinkListener {
  Q_OBJECT

 public:
  explicit LinkBridge(QObject* parent = nullptr);

  void OnStatusReply(const StatusReply& reply, bool completedConnect) override;
  void OnPresetReply(const PresetReply& reply) override;
  void OnLevelReport(const LevelReport& report, bool connected) override;
  void OnStateNotice(const StateNotice& notice) override;
  void OnAddressReply(const AddressReply& reply) override;
  void OnReportsResumed() override { emit reportsResumed(); }
  void OnReportSilence() override { emit reportSilence(); }
  void OnConnectFailed() override { emit connectFailed(); }
  void OnAddressChanged() override { emit addressChanged(); }
  void OnAddressChangeTimedOut() override { emit addressChangeTimedOut(); }
  void OnBandAcknowledged(const std::string& message) override;
  void OnBandAbandoned(const std::string& message) override;
  void OnLinkLost() override { emit linkLost(); }
  void OnSocketError(const std::string& text) override;
  void OnSessionState(const SessionStatus& status) override { emit sessionState(status); }

 signals:
  // Connect these to objects of the UI thread: Qt queues them there.
  void statusReply(const km730s::StatusReply& reply, bool completedConnect);
  void presetReply(const km730s::PresetReply& reply);
  void levelReport(const km730s::LevelReport& report, bool connected);
  void stateNotice(const km730s::StateNotice& notice);
  void addressReply(const km730s::AddressReply& reply);
  void reportsResumed();
  void reportSilence();
  void connectFailed();
  void addressChanged();
  void addressChangeTimedOut();
  void bandAcknowledged(const QString& message);
  void bandAbandoned(const QString& message);
  void linkLost();
  void socketError(const QString& text);
  void sessionState(const km730s::SessionStatus& status);
};

}  // namespace km730s
