#include "link/LinkEventQueue.h"

namespace km730s {

std::optional<LinkEvent> LinkEventQueue::Pop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!ready_.wait_for(lock, timeout, [&] { return !events_.empty(); })) return std::nullopt;
  LinkEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::size_t LinkEventQueue::Size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void LinkEventQueue::Push(LinkEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  ready_.notify_all();
}

void LinkEventQueue::OnStatusReply(const StatusReply& reply, bool completedConnect) {
  Push(link_event::Status{reply, completedConnect});
}
void LinkEventQueue::OnPresetReply(const PresetReply& reply) { Push(link_event::Preset{reply}); }
void LinkEventQueue::OnLevelReport(const LevelReport& report, bool connected) {
  Push(link_event::Level{report, connected});
}
void LinkEventQueue::OnStateNotice(const StateNotice& notice) { Push(link_event::Notice{notice}); }
void LinkEventQueue::OnAddressReply(const AddressReply& reply) { Push(link_event::Address{reply}); }
void LinkEventQueue::OnReportsResumed() { Push(link_event::ReportsResumed{}); }
void LinkEventQueue::OnReportSilence() { Push(link_event::ReportSilence{}); }
void LinkEventQueue::OnConnectFailed() { Push(link_event::ConnectFailed{}); }
void LinkEventQueue::OnAddressChanged() { Push(link_event::AddressChanged{}); }
void LinkEventQueue::OnAddressChangeTimedOut() { Push(link_event::AddressChangeTimedOut{}); }
void LinkEventQueue::OnBandAcknowledged(const std::string& message) { Push(link_event::BandAcknowledged{message}); }
void LinkEventQueue::OnBandAbandoned(const std::string& message) { Push(link_event::BandAbandoned{message}); }
void LinkEventQueue::OnLinkLost() { Push(link_event::LinkLost{}); }
void LinkEventQueue::OnSocketError(const std::string& text) { Push(link_event::SocketError{text}); }

void LinkEventQueue::OnSessionState(const SessionStatus& status) { Push(link_event::Session{status}); }
void LinkEventQueue::OnPresetsMissing(const std::vector<PresetId>& missing) {
  Push(link_event::PresetsMissing{missing});
}

}  // namespace km730s
