#include "app/LinkBridge.h"

namespace km730s {

LinkBridge::LinkBridge(QObject* parent) : QObject(parent) {
  qRegisterMetaType<StatusReply>();
  qRegisterMetaType<PresetReply>();
  qRegisterMetaType<LevelReport>();
  qRegisterMetaType<StateNotice>();
  qRegisterMetaType<AddressReply>();
  qRegisterMetaType<SessionStatus>();
}

void LinkBridge::OnStatusReply(const StatusReply& reply, bool completedConnect) {
  emit statusReply(reply, completedConnect);
}

void LinkBridge::OnPresetReply(const PresetReply& reply) { emit presetReply(reply); }

void LinkBridge::OnLevelReport(const LevelReport& report, bool connected) { emit levelReport(report, connected); }

void LinkBridge::OnStateNotice(const StateNotice& notice) { emit stateNotice(notice); }

void LinkBridge::OnAddressReply(const AddressReply& reply) { emit addressReply(reply); }

void LinkBridge::OnBandAcknowledged(const std::string& message) {
  emit bandAcknowledged(QString::fromStdString(message));
}

void LinkBridge::OnBandAbandoned(const std::string& message) { emit bandAbandoned(QString::fromStdString(message)); }

void LinkBridge::OnSocketError(const std::string& text) { emit socketError(QString::fromStdString(text)); }

}  // namespace km730s
