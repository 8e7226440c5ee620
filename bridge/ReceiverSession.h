#pragma once
// One receiver as the bridge sees it: a link session that connects with the
// full read-back, reports what arrives as typed events, reconnects by itself
// and takes command lists. Events come from the session's own threads; the
// bridge posts them to its owner thread.
#include <chrono>
#include <functional>
#include <memory>

#include "link/LinkCommand.h"
#include "link/LinkEventQueue.h"
#include "link/LinkState.h"
#include "link/UdpSocket.h"

namespace km730s::bridge {

enum class Presence { kConnecting, kOnline, kOffline };

struct SessionSink {
  std::function<void(LinkEvent)> onEvent;
  std::function<void(Presence)> onPresence;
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

struct SessionConfig {
  Endpoint receiver;
  Ipv4 local{};  // bound, and named in the status request
};

std::unique_ptr<ReceiverSession> MakeLinkSession(const SessionConfig& config, SessionSink sink);

// The pause before the n-th reconnect attempt (n from 0): 1, 2, 4, ... 30 s,
// each up to a fifth shorter at random, so many receivers lost together do
// not all come back in the same instant.
std::chrono::milliseconds ReconnectDelay(int attempt, double jitter01);

}  // namespace km730s::bridge
