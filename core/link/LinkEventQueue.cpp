/*
 * Turns listener callbacks into events held in one queue under a mutex, so that another thread can
 * take them in order by Pop or TakeUpTo. Push limits how many replies wait and keeps at most one
 * level report, the newest. The counters behind both rules change together with the queue, through
 * Push on the way in and Removed on the way out.
 */
#include "link/LinkEventQueue.h"

#include <algorithm>

namespace km730s {
namespace {

// Must match the events pushed as Kind::kReply below; a type missing here would never lower
// replies_, and the limit would in time refuse every reply.
bool IsReply(const LinkEvent& e) {
  return std::holds_alternative<link_event::Status>(e) || std::holds_alternative<link_event::Preset>(e) ||
         std::holds_alternative<link_event::Notice>(e) || std::holds_alternative<link_event::Address>(e);
}

}  // namespace

// Called with mutex_ held, once for each event taken.
void LinkEventQueue::Removed(const LinkEvent& event) {
  if (IsReply(event)) --replies_;
  if (std::holds_alternative<link_event::Level>(event)) levelWaiting_ = false;
}

// Waits up to the timeout for an event; with zero it only looks. Empty when none came.
std::optional<LinkEvent> LinkEventQueue::Pop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!ready_.wait_for(lock, timeout, [&] { return !events_.empty(); })) return std::nullopt;
  LinkEvent event = std::move(events_.front());
  events_.pop_front();
  Removed(event);
  return event;
}

std::vector<LinkEvent> LinkEventQueue::TakeUpTo(std::size_t most) {
  std::lock_guard lock(mutex_);
  std::vector<LinkEvent> taken;
  while (!events_.empty() && taken.size() < most) {
    taken.push_back(std::move(events_.front()));
    events_.pop_front();
    Removed(taken.back());
  }
  return taken;
}

std::size_t LinkEventQueue::Size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::size_t LinkEventQueue::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void LinkEventQueue::Push(LinkEvent event, Kind kind) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    // At the limit the new reply is dropped and the waiting ones stay: with a limit of 2, a third
    // is counted in dropped_.
    if (kind == Kind::kReply && replies_ >= replyLimit_) {
      ++dropped_;
      return;
    }
    wasEmpty = events_.empty();
    if (kind == Kind::kLevel && levelWaiting_) {
      // The newest report goes to the end, where it belongs among the other events.
      const auto old = std::find_if(events_.rbegin(), events_.rend(),
                                    [](const LinkEvent& e) { return std::holds_alternative<link_event::Level>(e); });
      // A reverse iterator's base() is one place past its element, hence the next(). Level, Preset
      // plus a new Level becomes Preset, Level.
      events_.erase(std::next(old).base());
    }
    events_.push_back(std::move(event));
    if (kind == Kind::kReply) ++replies_;
    if (kind == Kind::kLevel) levelWaiting_ = true;
  }
  ready_.notify_all();
  // Called without the lock, so the callback may use the queue. It runs only when the queue was
  // empty, so a reader that leaves events behind gets no further call until it has emptied the
  // queue.
  if (wasEmpty && wakeUp_) wakeUp_();
}

void LinkEventQueue::OnStatusReply(const StatusReply& reply, bool completedConnect) {
  Push(link_event::Status{reply, completedConnect}, Kind::kReply);
}
void LinkEventQueue::OnPresetReply(const PresetReply& reply) { Push(link_event::Preset{reply}, Kind::kReply); }
void LinkEventQueue::OnLevelReport(const LevelReport& report, bool connected) {
  Push(link_event::Level{report, connected}, Kind::kLevel);
}
void LinkEventQueue::OnStateNotice(const StateNotice& notice) { Push(link_event::Notice{notice}, Kind::kReply); }
void LinkEventQueue::OnAddressReply(const AddressReply& reply) { Push(link_event::Address{reply}, Kind::kReply); }
// Events pushed without a kind are not replies to IsReply, so taking them leaves replies_ alone.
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
