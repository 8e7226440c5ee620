#pragma once
// The main link to one receiver: the socket, a receive thread that checks and
// parses every datagram from the receiver and hands typed results to the
// listener, and one sender thread that sends the queued commands in order with
// their pauses, waiting for the acknowledgement of band commands. The link
// never touches the model; it keeps only its own bookkeeping.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "link/LinkCommand.h"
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
};

// The link's own bookkeeping, for the owner to show or to write into a LinkState.
struct LinkBookkeeping {
  bool running = false;  // the receive thread runs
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
  ~Link();  // stops both threads without sending anything
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Binds bindAddress:port, starts both threads and queues a status request to
  // receiverAddress:port; the link is then connecting. Datagrams from any other
  // endpoint are dropped. False (and OnSocketError) when the socket cannot be
  // bound; the link still counts as connecting, so the connect fails in time.
  bool Open(const Ipv4& receiverAddress, const Ipv4& bindAddress, uint16_t port);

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
  // stops both threads. Blocks for that time.
  void Close();

  // For owners that may block (CLI, tests): waits until every queued command
  // has been sent (and acknowledged or abandoned). False on time-out.
  bool WaitUntilSent(std::chrono::milliseconds timeout);

  bool IsConnected() const;
  LinkBookkeeping Bookkeeping() const;
  // Writes the link's bookkeeping fields into a record (the device settings stay).
  void FillLinkState(LinkState& state) const;
  Endpoint Receiver() const;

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

  // Receive side.
  void ReceiveLoop();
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
  bool WaitForAck(const LinkCommand& command);
  void StopReceiving();
  void PauseFor(std::chrono::milliseconds pause);
  void DropQueueLocked();
  void LoseLink(const std::string& message);
  LinkCommand StatusRequestCommand(std::chrono::milliseconds pauseAfter) const;
  CommandList ReadBackSequence() const;

  void StopThreads();
  SteadyClock::time_point Now() const;
  long WholeSeconds(SteadyClock::time_point from, SteadyClock::time_point to) const;

  LinkListener& listener_;
  ClockFunction clock_;
  LinkTuning tuning_;
  UdpSocket socket_;

  mutable std::mutex mutex_;
  std::condition_variable queueChanged_;  // sender work, idle, stop
  std::condition_variable ackChanged_;
  std::deque<QueueItem> queue_;
  bool sending_ = false;  // the sender holds a command taken from the queue
  bool stopSender_ = false;
  std::atomic<bool> stopReceiver_{false};
  std::thread receiver_;
  std::thread sender_;

  // Bookkeeping, under mutex_.
  Endpoint receiverEndpoint_;
  Ipv4 bindAddress_{};
  bool running_ = false;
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
};

}  // namespace km730s
