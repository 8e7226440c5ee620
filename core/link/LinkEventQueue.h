#pragma once
// A LinkListener that queues typed events for an owner that polls them (the
// command-line tool, tests). Thread-safe.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "link/LinkListener.h"

namespace km730s {

namespace link_event {
struct Status {
  StatusReply reply;
  bool completedConnect = false;
};
struct Preset {
  PresetReply reply;
};
struct Level {
  LevelReport report;
  bool connected = false;
};
struct Notice {
  StateNotice notice;
};
struct Address {
  AddressReply reply;
};
struct ReportsResumed {};
struct ReportSilence {};
struct ConnectFailed {};
struct AddressChanged {};
struct AddressChangeTimedOut {};
struct BandAcknowledged {
  std::string message;
};
struct BandAbandoned {
  std::string message;
};
struct LinkLost {};
struct SocketError {
  std::string text;
};
struct Session {
  SessionStatus status;
};
struct PresetsMissing {
  std::vector<PresetId> missing;
};
}  // namespace link_event

using LinkEvent = std::variant<link_event::Status, link_event::Preset, link_event::Level, link_event::Notice,
                               link_event::Address, link_event::ReportsResumed, link_event::ReportSilence,
                               link_event::ConnectFailed, link_event::AddressChanged, link_event::AddressChangeTimedOut,
                               link_event::BandAcknowledged, link_event::BandAbandoned, link_event::LinkLost,
                               link_event::SocketError, link_event::Session, link_event::PresetsMissing>;

class LinkEventQueue : public LinkListener {
 public:
  // The next event, waiting up to `timeout` for one.
  std::optional<LinkEvent> Pop(std::chrono::milliseconds timeout);
  std::optional<LinkEvent> TryPop() { return Pop(std::chrono::milliseconds{0}); }
  std::size_t Size() const;

  void OnStatusReply(const StatusReply& reply, bool completedConnect) override;
  void OnPresetReply(const PresetReply& reply) override;
  void OnLevelReport(const LevelReport& report, bool connected) override;
  void OnStateNotice(const StateNotice& notice) override;
  void OnAddressReply(const AddressReply& reply) override;
  void OnReportsResumed() override;
  void OnReportSilence() override;
  void OnConnectFailed() override;
  void OnAddressChanged() override;
  void OnAddressChangeTimedOut() override;
  void OnBandAcknowledged(const std::string& message) override;
  void OnBandAbandoned(const std::string& message) override;
  void OnLinkLost() override;
  void OnSocketError(const std::string& text) override;
  void OnSessionState(const SessionStatus& status) override;
  void OnPresetsMissing(const std::vector<PresetId>& missing) override;

 private:
  void Push(LinkEvent event);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<LinkEvent> events_;
};

}  // namespace km730s
