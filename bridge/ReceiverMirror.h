#pragma once
// The bridge's copy of every receiver's state. One owner: everything here runs
// on the io_context's thread; the sessions' events are posted to it, and the
// HTTP, WebSocket and OSC handlers run on it.
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReceiverActions.h"
#include "ReceiverSession.h"
#include "eq/EqModel.h"
#include "eq/PresetFile.h"
#include "util/Json.h"

namespace km730s::bridge {

using Clock = std::chrono::steady_clock;

// An answer to a client: an HTTP status and a JSON body.
struct Outcome {
  int status = 200;
  Json body;
};
using OutcomeHandler = std::function<void(Outcome)>;

struct ReceiverRecord {
  std::string id;  // the address text
  Endpoint endpoint;
  std::string name, model;
  SessionState presence = SessionState::kConnecting;
  std::optional<std::chrono::system_clock::time_point> offlineSince;
  EqModel state;
  std::array<bool, kChannels * kSlots> presetSeen{};
  int presetsSeen = 0;
  std::unique_ptr<ReceiverSession> session;

  // The newest level report not yet applied: reports coalesce here, so a busy
  // owner thread has at most one level per receiver waiting for it.
  std::mutex incomingMutex;
  std::optional<link_event::Level> incomingLevel;

  struct Pending {
    int acksLeft = 0;
    OutcomeHandler done;
  };
  std::deque<Pending> pending;

  // When the last ten level messages went out (a ring): an eleventh within a
  // second waits, so a receiver never passes ten a second, yet a report that
  // comes a little early is not held back.
  std::array<Clock::time_point, 10> levelPushes{};
  std::size_t nextLevelPush = 0;
  std::array<int, kChannels> pushedLevel{-1, -1};
  std::unique_ptr<boost::asio::steady_timer> levelTimer;
  bool levelDeferred = false;
  Json lastSummary;  // without the levels, to see what changed

  bool Online() const { return presence == SessionState::kOnline; }
  bool ReadBackComplete() const { return presetsSeen == kChannels * kSlots; }
};

// Who hears about changes: the WebSocket clients and the OSC subscribers.
class MirrorListener {
 public:
  virtual ~MirrorListener() = default;
  virtual void OnLevel(const ReceiverRecord& r) = 0;  // at most ten a second per receiver
  virtual void OnSummary(const ReceiverRecord& r, const Json& summary) = 0;
  virtual void OnPresence(const ReceiverRecord& r) = 0;
};

// Makes the session of a receiver; the tests and the hub swap it.
using SessionFactory = std::function<std::unique_ptr<ReceiverSession>(const Endpoint&, SessionSink)>;

class ReceiverMirror {
 public:
  ReceiverMirror(boost::asio::io_context& io, SessionFactory factory);
  ~ReceiverMirror();

  // Adds a receiver (once per address) and starts its session. True when new.
  bool Add(const Endpoint& receiver);
  void Start();  // the supervision timer
  void Stop();   // every session, then the timer

  const std::vector<std::unique_ptr<ReceiverRecord>>& Receivers() const { return receivers_; }
  ReceiverRecord* Find(std::string_view id);

  // Validates, applies to the mirror and sends; `done` gets the answer once
  // every band command of it is acknowledged (at once when none needs one).
  void Execute(std::string_view id, const ReceiverAction& action, OutcomeHandler done);
  // The preset file image of a receiver's state.
  std::optional<PresetImage> Image(std::string_view id);

  void AddListener(MirrorListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(MirrorListener* listener) { std::erase(listeners_, listener); }

  int OnlineCount() const;

 private:
  void Apply(ReceiverRecord& r, const LinkEvent& event);
  void PostLevel(ReceiverRecord& r, const link_event::Level& level, const std::weak_ptr<bool>& alive);
  void SetPresence(ReceiverRecord& r, const SessionStatus& status);
  void OnLevel(ReceiverRecord& r);
  void PushLevel(ReceiverRecord& r);
  void PublishSummary(ReceiverRecord& r, bool always = false);
  void Acknowledged(ReceiverRecord& r);
  void FailPending(ReceiverRecord& r, int status, const std::string& why);
  void ScheduleTick();

  boost::asio::io_context& io_;
  SessionFactory factory_;
  std::vector<std::unique_ptr<ReceiverRecord>> receivers_;
  std::vector<MirrorListener*> listeners_;
  boost::asio::steady_timer tick_;
  bool running_ = false;
  // Session events may still be queued on the io_context after Stop; they check this.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace km730s::bridge
