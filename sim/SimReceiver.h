#pragma once
// One simulated receiver: its state, its socket, the replies to every command,
// its level reports and its record of received datagrams. It has no thread of
// its own: a SimLoop drives it, and one loop serves any number of receivers.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "link/UdpSocket.h"
#include "sim/ReceivedLog.h"
#include "sim/SimFirmware.h"
#include "sim/Simulator.h"

namespace km730s::sim {

using Clock = std::chrono::steady_clock;

class SimReceiver {
 public:
  explicit SimReceiver(SimulatorOptions options);
  SimReceiver(const SimReceiver&) = delete;
  SimReceiver& operator=(const SimReceiver&) = delete;

  // Loads the initial state and binds; false with a reason.
  bool Open(std::string* error);
  void Close();

  // For fuzzing and tests without a network: everything the receiver sends
  // goes to the sink instead, it never binds (an address change just moves
  // it), and datagrams are handed in with Take. Call before Open.
  using ReplySink = std::function<void(const Endpoint& to, std::string_view text)>;
  void Detach(ReplySink sink) { sink_ = std::move(sink); }
  // One datagram, answered as if it had arrived on the socket.
  void Take(const Datagram& datagram);

  // For the loop thread. The socket to wait on, and a number that changes
  // whenever the receiver moves to another socket (an address change).
  int SocketHandle() const { return socket_.Handle(); }
  uint64_t SocketGeneration() const { return socketGeneration_; }
  // Reads and answers up to `limit` datagrams that have arrived.
  void ReceivePending(std::size_t limit);
  // Sends the level report if it is due by `by` (a little ahead of now, so
  // reports due close together go out in one wake-up); when the next one is
  // due, while reports are on.
  std::optional<Clock::time_point> SendReportIfDue(Clock::time_point by);

  // A front-panel action (not "quit"); see Simulator::Execute.
  bool Execute(std::string_view line, std::string* error);

  SimulatorState State() const;
  Endpoint CurrentEndpoint() const;
  std::vector<ReceivedMessage> Received() const;
  std::size_t ReceivedCount() const;
  std::optional<ReceivedMessage> WaitForMessage(const std::function<bool(const ReceivedMessage&)>& predicate,
                                                std::chrono::milliseconds timeout, std::size_t from) const;
  bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
  std::optional<std::vector<uint8_t>> LastImage() const;
  int CompletedTransfers() const;

 private:
  using Fields = std::vector<std::string_view>;
  using Handler = void (SimReceiver::*)(std::string_view inner, const Fields& fields, const Endpoint& from);
  struct Route {
    char letter;
    Handler handler;
  };

  // Everything below runs with mutex_ held.
  void Send(const Endpoint& to, std::string_view text);
  void Dispatch(std::string_view text, const Endpoint& from);
  void OnStatusRequest(std::string_view, const Fields&, const Endpoint& from);
  void OnPresetRequest(std::string_view, const Fields& f, const Endpoint& from);
  void OnBand(std::string_view inner, const Fields& f, const Endpoint& from);
  void OnGain(std::string_view, const Fields& f, const Endpoint& from);
  void OnFeedbackMode(std::string_view, const Fields& f, const Endpoint& from);
  void OnReportSwitch(std::string_view, const Fields& f, const Endpoint& from);
  void OnAddress(std::string_view, const Fields& f, const Endpoint& from);
  void OnUpdateStart(std::string_view inner, const Fields&, const Endpoint& from);
  void OnUpdateEnd(std::string_view, const Fields&, const Endpoint& from);
  void OnBlockPiece(std::string_view text, const Endpoint& from);
  void SendDiscoveryReply(const Endpoint& to);
  void ChangeAddress(const Fields& f, const Endpoint& from);
  void SendNotice();
  int SignalLevel(int channel) const;

  static const Route kRoutes[];

  const SimulatorOptions options_;
  mutable std::mutex mutex_;
  mutable std::condition_variable logChanged_;
  SimulatorState state_;
  ReceivedLog log_;
  UdpSocket socket_;
  ReplySink sink_;
  uint64_t socketGeneration_ = 0;
  std::mt19937 rng_;
  std::string lastBandCommand_;
  int bandCopies_ = 0;
  FirmwareReceiver firmware_;
  std::optional<std::vector<uint8_t>> lastImage_;
  int completedTransfers_ = 0;
  std::optional<Endpoint> peer_;
  std::array<std::optional<int>, kChannels> fixedLevel_;
  Clock::time_point startTime_ = Clock::now();
  Clock::time_point nextReport_ = Clock::now();
};

}  // namespace km730s::sim
