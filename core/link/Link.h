#pragma once
// The main link to one receiver, a session on a LinkHub: the hub's receive
// thread hands it every datagram of its receiver, which the session checks and
// parses, handing typed results to the listener; its own sender thread sends
// the queued commands in order with their pauses, waiting for the
// acknowledgement of band commands, so one receiver's wait never holds up
// another's. The link never touches the model; it keeps only its own
// bookkeeping. A session may reconnect by itself after it lost its receiver.
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "link/LinkCommand.h"
#include "link/LinkHub.h"
#include "link/LinkListener.h"
#include "link/LinkState.h"
#include "link/UdpSocket.h"

namespace km730s {

using SteadyClock = std::chrono::steady_clock;
using ClockFunction = std::function<SteadyClock::time_point()>;

// Texts of the outcomes the owner shows.
inline constexpr const char* kTextAlreadyConnect = "Already connect";
inline constexpr const char* kTextConnectFail = "Connect fail.";  // after the receiver address text
inline constexpr const char* kTextWinsockError = "Winsock error!";
inline constexpr const char* kTextAlreadySettingIp = "Already Setting IP.";
inline constexpr const char* kTextPleaseConnect = "Please connect software.";
inline constexpr const char* kTextChangeIpError = "Change ip error";
inline constexpr const char* kTextIpChanged = "IP changed successfully, please reconnect software";

struct LinkTuning {
  std::chrono::milliseconds resendInterval{120};  // a band command's copy without acknowledgement
  int maxBandCopies = 25;                         // about three seconds, then the link is lost
  std::chrono::milliseconds closePause{200};      // after the report switch "00"
  // After the read-back, and after each round that asks again for what did not
  // arrive: how long replies may take before they count as lost.
  std::chrono::milliseconds replySettle{300};
  int askAgainRounds = 3;
};

// The link's own bookkeeping, for the owner to show or to write into a LinkState.
struct LinkBookkeeping {
  bool running = false;  // the session receives from its hub
  bool connected = false;
  bool connectPending = false;
  bool ackPending = false;
  bool addressChangePending = false;
  bool addressChangeConfirmed = false;
  bool indicatorLit = false;  // reports arriving
  int connectRetries = 0;
  SystemTimeStamp lastStatusRequestTime;
  SystemTimeStamp lastReportTime;
  SystemTimeStamp addressChangeTime;
};

enum class ApplyAddressResult { kSent, kAlreadySetting, kNotConnected };

class Link {
 public:
  // `clock` drives every interval (supervision, stamps); the default is the steady clock.
  explicit Link(LinkListener& listener, ClockFunction clock = {}, LinkTuning tuning = {});
  ~Link();  // stops the sender and leaves the hub without sending anything
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // A session on a hub of its own: binds bindAddress:port, starts the hub's
  // receive thread and the sender and queues a status request to
  // receiverAddress:port; the link is then connecting. Datagrams from any other
  // endpoint are dropped. False (and OnSocketError) when the socket cannot be
  // bound; the link still counts as connecting, so the connect fails in time.
  // The port is freed when the session stops (Disconnect, Close).
  // After the read-back's replies had time to arrive, the link asks again, in
  // up to LinkTuning::askAgainRounds rounds paced as the read-back, for the
  // presets (and the status reply and level reports) that did not come, and
  // then tells OnPresetsMissing which presets never came.
  bool Open(const Ipv4& receiverAddress, const Ipv4& bindAddress, uint16_t port);
  // A session on a shared hub, already open: the status request names the
  // hub's port and goes to `receiver`. False (and OnSocketError) when the hub
  // is not open or already has a session for that receiver. An idle session
  // costs one sleeping sender thread; Tick does a few comparisons, so hundreds
  // of sessions can be ticked every 200 ms.
  bool Open(std::shared_ptr<LinkHub> hub, const Endpoint& receiver);

  // Queues commands for the sender thread and returns at once. A list is sent
  // as one run, not interleaved with other lists.
  void Enqueue(LinkCommand command);
  void Enqueue(CommandList commands);

  // Supervision; the owner calls it every 200 ms. Tick() reads the link's clock.
  void Tick();
  void Tick(SteadyClock::time_point now);

  // Sends the address command while online; the change is supervised by Tick.
  ApplyAddressResult ApplyAddress(const Ipv4& newAddress, std::string_view name, std::string_view model);

  // Report switch "00" whatever the state, then 200 ms; when connected the link
  // goes offline and stops receiving. Returns at once.
  void Disconnect();

  // Window close: drops unsent commands, sends "00" if connected, waits 200 ms,
  // stops the sender and leaves the hub. Blocks for that time.
  void Close();

  // Off by default. When on, a session that lost its receiver (report silence,
  // a failed connect, an abandoned band command) tries a fresh connect with the
  // full read-back after the backoff's delay, from Tick() on the link's clock.
  // An attempt is one status request; while it fails no OnConnectFailed is
  // sent, only OnSessionState. Disconnect and Close end the retrying.
  void SetAutoReconnect(bool on);
  // Replaces the backoff (tests inject its random source).
  void SetReconnectBackoff(ReconnectBackoff backoff);
  // Where the session stands now, with the countdown to the next attempt.
  SessionStatus Session() const;

  // Every datagram this session sends, and every one its receiver sends it,
  // is shown to `observer` (empty: none). It runs on the sending or receiving
  // thread and must be quick. The hub's own observer sees strangers as well.
  void SetObserver(DatagramObserver observer);

  // For owners that may block (CLI, tests): waits until every queued command
  // has been sent (and acknowledged or abandoned). False on time-out.
  bool WaitUntilSent(std::chrono::milliseconds timeout);

  bool IsConnected() const;
  LinkBookkeeping Bookkeeping() const;
  // Writes the link's bookkeeping fields into a record (the device settings stay).
  void FillLinkState(LinkState& state) const;
  Endpoint Receiver() const;
  // The hub the session runs on (a private one for the first Open), or null.
  std::shared_ptr<LinkHub> Hub() const;

 private:
  // A queued command, with an action the sender runs once it has been sent.
  struct QueueItem {
    LinkCommand command;
    std::function<void()> then;
  };
  using Handler = void (Link::*)(std::string_view text);
  struct Dispatch {
    char letter;
    Handler handler;
  };
  static const Dispatch kDispatch[];

  bool Start(std::shared_ptr<LinkHub> hub, bool privateHub, const Endpoint& receiver, const Ipv4& bindAddress,
             uint16_t replyPort);
  bool Attach(std::string& error);

  // Receive side.
  void HandleDatagram(const Datagram& datagram);
  void OnStatus(std::string_view text);
  void OnPreset(std::string_view text);
  void OnLevel(std::string_view text);
  void OnNotice(std::string_view text);
  void OnAck(std::string_view text);
  void OnAddress(std::string_view text);

  // Send side.
  void SenderLoop();
  void Push(CommandList commands, std::function<void()> then);
  void SendOne(const LinkCommand& command);
  void SendDatagram(const Endpoint& to, std::string_view text);
  bool WaitForAck(const LinkCommand& command);
  void StopReceiving();
  void PauseFor(std::chrono::milliseconds pause);
  void DropQueueLocked();
  void LoseLink(const std::string& message);
  LinkCommand StatusRequestCommand(std::chrono::milliseconds pauseAfter) const;
  CommandList ReadBackSequence() const;
  void AskAgain(int round);

  // Session state, under mutex_; the Report* helpers tell the listener after unlocking.
  void SetStateLocked(SessionState state);
  void GoOfflineLocked(SteadyClock::time_point now);
  void StartAttemptLocked(SteadyClock::time_point now);
  void EndSessionLocked();
  SessionStatus StatusLocked(SteadyClock::time_point now) const;
  void ReportState();

  void StopThreads();
  SteadyClock::time_point Now() const;
  long WholeSeconds(SteadyClock::time_point from, SteadyClock::time_point to) const;

  LinkListener& listener_;
  ClockFunction clock_;
  LinkTuning tuning_;
  DatagramObserverSlot observer_;

  mutable std::mutex mutex_;
  std::condition_variable queueChanged_;  // sender work, idle, stop
  std::condition_variable ackChanged_;
  std::deque<QueueItem> queue_;
  bool sending_ = false;  // the sender holds a command taken from the queue
  bool stopSender_ = false;
  std::thread sender_;

  // Bookkeeping, under mutex_. hub_ changes only while the sender is stopped.
  std::shared_ptr<LinkHub> hub_;
  bool privateHub_ = false;
  Endpoint receiverEndpoint_;
  Ipv4 bindAddress_{};
  uint16_t replyPort_ = 0;  // the port our status request names
  bool running_ = false;    // registered on the hub
  bool connected_ = false;
  bool connectPending_ = false;
  bool ackPending_ = false;
  bool addressChangePending_ = false;
  bool addressChangeConfirmed_ = false;
  bool indicatorLit_ = false;
  int connectRetries_ = 0;
  SteadyClock::time_point lastStatusRequest_{};
  SteadyClock::time_point lastReport_{};
  SteadyClock::time_point addressChange_{};
  SystemTimeStamp lastStatusRequestStamp_;
  SystemTimeStamp lastReportStamp_;
  SystemTimeStamp addressChangeStamp_;

  // What the read-back is still waiting for.
  std::bitset<kChannels * kSlots> presetSeen_;
  bool statusSeen_ = false;  // a status reply since the read-back began
  bool reportSeen_ = false;  // a level report since the read-back began

  // Reconnecting.
  bool autoReconnect_ = false;
  bool sessionEnded_ = false;  // Disconnect or Close: no more attempts
  bool reconnecting_ = false;  // the connect under way is an attempt
  ReconnectBackoff backoff_;
  std::optional<SteadyClock::time_point> nextAttempt_;
  SessionState state_ = SessionState::kOffline;
  std::optional<std::chrono::system_clock::time_point> offlineSince_;
  bool stateChanged_ = false;  // to report once the lock is released
};

}  // namespace km730s
