#pragma once
// One receiver as the bridge sees it: a link session that connects with the
// full read-back, reports what arrives as typed events, reconnects by itself
// and takes command lists. Events come from the session's own threads; the
// bridge posts them to its owner thread.
#include <functional>
#include <memory>

#include "link/LinkCommand.h"
#include "link/LinkEventQueue.h"
#include "link/LinkHub.h"
#include "link/LinkState.h"
#include "link/UdpSocket.h"

namespace km730s::bridge {

struct SessionSink {
  std::function<void(LinkEvent)> onEvent;  // SessionState changes come as link_event::Session
};

class ReceiverSession {
 public:
  virtual ~ReceiverSession() = default;
  // Connects (and keeps reconnecting after a loss until Stop).
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Queued in order; returns at once.
  virtual void Send(CommandList commands) = 0;
  // Supervision, called every 200 ms from the owner thread.
  virtual void Tick() = 0;
  virtual void FillLinkState(LinkState& state) const = 0;
};

// A session on the shared hub (open already), to `receiver`.
std::unique_ptr<ReceiverSession> MakeLinkSession(std::shared_ptr<LinkHub> hub, const Endpoint& receiver,
                                                 SessionSink sink);

}  // namespace km730s::bridge
