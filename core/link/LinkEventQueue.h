#pragma once
// A LinkListener that queues typed events for an owner that takes them (the
// command-line tool and tests poll it, the panel is woken). Thread-safe.
// Bounded, because anyone can send datagrams from the receiver's address: a
// level report replaces the one still waiting (the newest wins), and replies
// beyond a limit are dropped; the link's own events are always kept.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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
  // Well above what a read-back puts in the queue at once (22 replies).
  static constexpr std::size_t kDefaultReplyLimit = 256;

  // At most `replyLimit` status, preset, notice and address replies wait at a
  // time, and at most one level report.
  explicit LinkEventQueue(std::size_t replyLimit = kDefaultReplyLimit) : replyLimit_(replyLimit) {}

  // The next event, waiting up to `timeout` for one.
  std::optional<LinkEvent> Pop(std::chrono::milliseconds timeout);
  std::optional<LinkEvent> TryPop() { return Pop(std::chrono::milliseconds{0}); }
  // Up to `most` events, oldest first, without waiting.
  std::vector<LinkEvent> TakeUpTo(std::size_t most);
  std::size_t Size() const;
  // Replies dropped because `replyLimit` were already waiting.
  std::size_t Dropped() const;

  // Called on the pushing thread, with no lock held, whenever an event arrives
  // at an empty queue: an owner that is woken rather than waiting (the panel)
  // takes the events from there. Set it before the link runs.
  void SetWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }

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
  enum class Kind { kLinkEvent, kReply, kLevel };
  void Push(LinkEvent event, Kind kind = Kind::kLinkEvent);
  void Removed(const LinkEvent& event);  // with the lock held

  const std::size_t replyLimit_;
  std::function<void()> wakeUp_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<LinkEvent> events_;
  std::size_t replies_ = 0;  // replies among events_
  bool levelWaiting_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace km730s
