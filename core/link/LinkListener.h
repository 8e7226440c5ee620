#pragma once
// What the link tells its owner. Called from the link's receive and sender
// threads (and from Tick on the caller's thread), never with a lock held, so an
// implementation may call back into the link. A GUI forwards each call to its
// own thread; the CLI and tests use LinkEventQueue.
#include <string>
#include <vector>

#include "link/Reconnect.h"
#include "link/Replies.h"

namespace km730s {

// One preset slot of one channel.
struct PresetId {
  int channel = 0;  // 0 = A, 1 = B
  int slot = 0;     // 0..9
  bool operator==(const PresetId&) const = default;
};

class LinkListener {
 public:
  virtual ~LinkListener() = default;

  // A status reply; completedConnect is true for the first one after Open,
  // whose read-back the link has already queued.
  virtual void OnStatusReply(const StatusReply& reply, bool completedConnect) = 0;
  virtual void OnPresetReply(const PresetReply& reply) = 0;
  // Levels are always stored; the meters show them only while connected.
  virtual void OnLevelReport(const LevelReport& report, bool connected) = 0;
  virtual void OnStateNotice(const StateNotice& notice) = 0;
  // Sent whether or not an address change is waiting: the owner takes the
  // address, port, name and model.
  virtual void OnAddressReply(const AddressReply& reply) = 0;

  // The link status indicator: lit when reports arrive again (or a status reply
  // arrives while connected), unlit after 5 s of silence, meters dark.
  virtual void OnReportsResumed() = 0;
  virtual void OnReportSilence() = 0;

  // Four status requests went unanswered ("Connect fail.").
  virtual void OnConnectFailed() = 0;
  // The address change was confirmed; the link is offline and wants a reconnect.
  virtual void OnAddressChanged() = 0;
  // No address reply within 20 s ("Change ip error").
  virtual void OnAddressChangeTimedOut() = 0;

  virtual void OnBandAcknowledged(const std::string& message) = 0;
  // A band command got no acknowledgement after every copy; followed by OnLinkLost.
  virtual void OnBandAbandoned(const std::string& message) = 0;
  // The link gave up on the receiver: offline, unsent commands dropped.
  virtual void OnLinkLost() = 0;
  // The socket could not be opened ("Winsock error!").
  virtual void OnSocketError(const std::string& text) = 0;

  // The session's state changed (online, connecting, offline), or a reconnect
  // attempt was scheduled. Link::Session() gives the countdown at any time.
  virtual void OnSessionState(const SessionStatus& /*status*/) {}
  // The read-back and its rounds of asking again are over and these presets
  // never arrived; the owner's banks keep what they held for them.
  virtual void OnPresetsMissing(const std::vector<PresetId>& /*missing*/) {}
};

}  // namespace km730s
