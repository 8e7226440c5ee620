/*
 * Keeps a live copy of each receiver's state and is the way to change it. Sessions report events
 * from their own threads; these are posted to the io_context, where Apply updates the record and
 * tells the listeners. Execute goes the other way: it edits the copy, sends the resulting commands
 * and holds the caller's handler until the acknowledgements arrive. Only the incoming level has a
 * lock, so everything else must run on the io_context's thread.
 */
#include "ReceiverMirror.h"

#include <boost/asio/post.hpp>
#include <thread>
#include <type_traits>

#include "ReceiverJson.h"
#include "link/Replies.h"

namespace km730s::bridge {
namespace {

namespace asio = boost::asio;

constexpr std::chrono::milliseconds kTickPeriod{200};
constexpr std::chrono::seconds kLevelWindow{1};  // ten level messages in it at most

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace

ReceiverMirror::ReceiverMirror(asio::io_context& io, SessionFactory factory)
    : io_(io), factory_(std::move(factory)), tick_(io) {}

ReceiverMirror::~ReceiverMirror() { Stop(); }

bool ReceiverMirror::Add(const Endpoint& receiver) {
  for (const auto& r : receivers_) {
    // The address alone identifies a receiver, since the id is made from it; the same address with
    // another port is a duplicate.
    if (r->endpoint.address == receiver.address) return false;
  }
  auto record = std::make_unique<ReceiverRecord>();
  record->id = receiver.AddressText();
  record->endpoint = receiver;
  record->state.InitFactoryPresets();
  record->state.SyncFromReference();
  record->levelTimer = std::make_unique<asio::steady_timer>(io_);
  record->lastSummary = SummaryJson(*record);
  // The record is on the heap, so this pointer stays good when it moves into receivers_ and when
  // that vector grows.
  ReceiverRecord* r = record.get();
  // Lets a posted event find out that the mirror has stopped or gone before it touches anything:
  // the weak pointer then no longer locks.
  std::weak_ptr<bool> alive = alive_;
  // Runs on the session's threads: the work is posted to the owner.
  SessionSink sink{[this, r, alive](LinkEvent event) {
    // Levels take their own way, where a newer one replaces one still waiting; other events are
    // each posted, since none may be skipped.
    if (const auto* level = std::get_if<link_event::Level>(&event)) return PostLevel(*r, *level, alive);
    asio::post(io_, [this, r, alive, event = std::move(event)] {
      if (alive.lock()) Apply(*r, event);
    });
  }};
  record->session = factory_(receiver, std::move(sink));
  receivers_.push_back(std::move(record));
  if (running_) r->session->Start();
  return true;
}

// Keeps at most one level post in flight per receiver. If three levels arrive before the owner
// runs, the first posts, the others overwrite the value, and the last is applied once.
void ReceiverMirror::PostLevel(ReceiverRecord& r, const link_event::Level& level, const std::weak_ptr<bool>& alive) {
  {
    std::lock_guard lock(r.incomingMutex);
    const bool posted = r.incomingLevel.has_value();
    r.incomingLevel = level;
    if (posted) return;
  }
  asio::post(io_, [this, &r, alive] {
    std::optional<link_event::Level> latest;
    {
      std::lock_guard lock(r.incomingMutex);
      // The swap empties the slot, so the next level posts again. Apply runs after the lock is
      // released, so the session's thread does not wait for the listeners.
      latest.swap(r.incomingLevel);
    }
    if (latest && alive.lock()) Apply(r, *latest);
  });
}

void ReceiverMirror::Start() {
  running_ = true;
  for (const auto& r : receivers_) r->session->Start();
  ScheduleTick();
}

void ReceiverMirror::Stop() {
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!running_) return;
  running_ = false;
  tick_.cancel();
  // Each session waits its closing pause after the report switch: side by
  // side, so stopping takes that pause once, not once per receiver.
  std::vector<std::thread> closers;
  for (const auto& r : receivers_) {
    r->levelTimer->cancel();
    closers.emplace_back([session = r->session.get()] { session->Stop(); });
  }
  // The owner thread is blocked here, so a session's Stop must not wait for work posted to io_.
  for (std::thread& t : closers) t.join();
  // Expires the old token after the joins, so events posted while the sessions were closing are
  // dropped too.
  alive_ = std::make_shared<bool>(true);
}

void ReceiverMirror::ScheduleTick() {
  tick_.expires_after(kTickPeriod);
  tick_.async_wait([this](const boost::system::error_code& ec) {
    // The running_ test covers a tick that had already completed, and so could not be cancelled,
    // when Stop was called.
    if (ec || !running_) return;
    for (const auto& r : receivers_) r->session->Tick();
    ScheduleTick();
  });
}

ReceiverRecord* ReceiverMirror::Find(std::string_view id) {
  for (const auto& r : receivers_) {
    if (r->id == id) return r.get();
  }
  return nullptr;
}

int ReceiverMirror::OnlineCount() const {
  int n = 0;
  for (const auto& r : receivers_) n += r->Online() ? 1 : 0;
  return n;
}

// Calls done at once if the request is refused or no command needs an acknowledgement; otherwise
// done waits in pending for the last acknowledgement or a failure. The checks come before
// ApplyAction, so a refused action leaves the model unchanged.
void ReceiverMirror::Execute(std::string_view id, const ReceiverAction& action, OutcomeHandler done) {
  ReceiverRecord* r = Find(id);
  if (!r) return done({404, {{"error", "unknown receiver"}}});
  std::string error;
  if (!ValidateAction(action, error)) return done({400, {{"error", error}}});
  if (!r->Online()) return done({409, {{"error", "receiver offline"}}});
  CommandList commands = ApplyAction(r->state, action);
  int acks = 0;
  for (const LinkCommand& c : commands) acks += c.needsAck ? 1 : 0;
  // Taken before the commands are moved away. With three commands of which two need an
  // acknowledgement, sent is 3 and acks is 2.
  const std::size_t sent = commands.size();
  r->session->Send(std::move(commands));
  PublishSummary(*r);
  Json ok{{"ok", true}, {"sent", sent}};
  if (acks == 0) return done({200, ok});
  // Acknowledged reports a bare 200, which is exchanged here for the prepared body; failures pass
  // through unchanged.
  r->pending.push_back({acks, [done = std::move(done), ok](Outcome o) {
                          done(o.status == 200 ? Outcome{200, ok} : o);
                        }});
}

std::optional<PresetImage> ReceiverMirror::Image(std::string_view id) {
  ReceiverRecord* r = Find(id);
  if (!r) return std::nullopt;
  // Brings the session's link values into the model first, so the image is made from current ones.
  r->session->FillLinkState(r->state.link);
  return MakePresetImage(r->state);
}

void ReceiverMirror::Apply(ReceiverRecord& r, const LinkEvent& event) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, link_event::Status>) {
          ApplyStatusReply(r.state, e.reply);
          if (e.completedConnect) {
            // A new connection reads the presets again, so the count starts over.
            r.presetSeen.fill(false);
            r.presetsSeen = 0;
          }
          PublishSummary(r);
        } else if constexpr (std::is_same_v<T, link_event::Preset>) {
          ApplyPresetReply(r.state, e.reply);
          // One flag per channel and slot: with ten slots, slot 3 of channel B is 13. A repeated
          // reply is applied but not counted twice.
          bool& seen = r.presetSeen[e.reply.channel * kSlots + e.reply.slot];
          if (!seen) ++r.presetsSeen;
          seen = true;
          if (r.ReadBackComplete()) PublishSummary(r);
        } else if constexpr (std::is_same_v<T, link_event::Level>) {
          if (!e.connected) return;
          ApplyLevelReport(r.state, e.report);
          OnLevel(r);
        } else if constexpr (std::is_same_v<T, link_event::Notice>) {
          ApplyStateNotice(r.state, e.notice);
          PublishSummary(r);
        } else if constexpr (std::is_same_v<T, link_event::Address>) {
          r.name = Trimmed(e.reply.name);
          r.model = Trimmed(e.reply.model);
          PublishSummary(r);
        } else if constexpr (std::is_same_v<T, link_event::BandAcknowledged>) {
          Acknowledged(r);
        } else if constexpr (std::is_same_v<T, link_event::BandAbandoned>) {
          // Fails all waiting actions of this receiver, not just the oldest.
          FailPending(r, 504, "no acknowledgement from the receiver");
        } else if constexpr (std::is_same_v<T, link_event::LinkLost>) {
          FailPending(r, 504, "link to the receiver lost");
        } else if constexpr (std::is_same_v<T, link_event::Session>) {
          SetPresence(r, e.status);
        }
      },
      event);
}

void ReceiverMirror::SetPresence(ReceiverRecord& r, const SessionStatus& status) {
  const bool changed = r.presence != status.state;
  r.presence = status.state;
  r.offlineSince = status.offlineSince;
  if (!changed) return;
  // Connecting counts as not online here, so waiting actions fail then too. They are answered
  // before the listeners hear of the change.
  if (status.state != SessionState::kOnline) FailPending(r, 409, "receiver offline");
  for (MirrorListener* l : listeners_) l->OnPresence(r);
  PublishSummary(r, true);
}

// Limits level pushes with a ring of past push times, where nextLevelPush marks the oldest. If ten
// went out from 0 to 450 ms, a level at 500 ms waits until 1000 ms. Levels arriving meanwhile only
// update the state, and the timer sends the newest.
void ReceiverMirror::OnLevel(ReceiverRecord& r) {
  if (r.state.link.level == r.pushedLevel || r.levelDeferred) return;
  const Clock::time_point oldest = r.levelPushes[r.nextLevelPush];
  if (Clock::now() - oldest >= kLevelWindow) return PushLevel(r);
  // Ten went out within the last second: the newest level goes out when the window allows.
  r.levelDeferred = true;
  r.levelTimer->expires_at(oldest + kLevelWindow);
  std::weak_ptr<bool> alive = alive_;
  r.levelTimer->async_wait([this, &r, alive](const boost::system::error_code& ec) {
    if (ec || !alive.lock()) return;
    r.levelDeferred = false;
    // The level may have returned to the one last pushed while waiting; then nothing is sent.
    if (r.state.link.level != r.pushedLevel) PushLevel(r);
  });
}

void ReceiverMirror::PushLevel(ReceiverRecord& r) {
  r.levelPushes[r.nextLevelPush] = Clock::now();
  r.nextLevelPush = (r.nextLevelPush + 1) % r.levelPushes.size();
  r.pushedLevel = r.state.link.level;
  for (MirrorListener* l : listeners_) l->OnLevel(r);
}

// Compares summaries without the levels, which have their own messages, but sends the full one.
// With always set it is sent even if nothing differs.
void ReceiverMirror::PublishSummary(ReceiverRecord& r, bool always) {
  Json summary = SummaryJson(r);
  Json withoutLevels = summary;
  withoutLevels.erase("level");
  withoutLevels.erase("segments");
  if (!always && withoutLevels == r.lastSummary) return;
  r.lastSummary = std::move(withoutLevels);
  for (MirrorListener* l : listeners_) l->OnSummary(r, summary);
}

// Acknowledgements are credited to the oldest waiting action, so pending must keep the order of
// sending. One that arrives with nothing waiting is ignored.
void ReceiverMirror::Acknowledged(ReceiverRecord& r) {
  if (r.pending.empty()) return;
  if (--r.pending.front().acksLeft > 0) return;
  // The handler is moved out and its entry removed before the call, because it may run Execute and
  // change the queue.
  OutcomeHandler done = std::move(r.pending.front().done);
  r.pending.pop_front();
  done({200, {}});
}

void ReceiverMirror::FailPending(ReceiverRecord& r, int status, const std::string& why) {
  std::deque<ReceiverRecord::Pending> pending;
  // Emptying the queue first means that an action queued by one of these handlers is not failed
  // along with the old ones.
  pending.swap(r.pending);
  for (auto& p : pending) p.done({status, {{"error", why}}});
}

}  // namespace km730s::bridge
