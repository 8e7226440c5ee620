#pragma once
// km730s-sim: a KM730S receiver on a loopback address. It speaks the receiver's
// side of the link, the discovery and the firmware update, holds a receiver's
// whole state and can be driven like the device's front panel.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "eq/EqModel.h"
#include "link/UdpSocket.h"

namespace km730s {

// The record of received datagrams keeps the most recent ones only, so a
// flood cannot grow the simulator without bound.
constexpr std::size_t kReceivedLogEntries = 4096;
constexpr std::size_t kReceivedLogBytes = std::size_t{1} << 20;

struct SimulatorOptions {
  std::string address = "127.0.0.2";  // where it binds and answers from
  uint16_t port = kDefaultLinkPort;
  double lossProbability = 0.0;  // chance that an incoming datagram is dropped
  uint32_t seed = 1;             // for the loss draw, so runs repeat
  int ackEvery = 1;              // acknowledge only every n-th copy of the same band command
  bool silent = false;           // answer nothing (the log still records what came in)
  bool noReports = false;        // never send level reports
  std::string stateFile;         // a 4436-byte preset file to start from
  bool splitReplies = false;     // discovery replies in two datagrams (15 characters, then the rest)
  bool joinReplies = false;      // two copies of each discovery reply in one datagram
  bool garbage = false;          // stray characters and a "#" in front of each discovery reply
  int failBlock = -1;            // drop the reply to this update block
  int corruptBlock = -1;         // flip a byte of this update block as it arrives
  std::string imageOut;          // where the last received image is written
  std::string name = "KM-RX01";  // seven characters (padded or cut to seven)
  std::string model = "KM-730S";
  int reportIntervalMs = 100;
  std::size_t receivedLogBytes = kReceivedLogBytes;  // the record keeps at most this much text
};

// A receiver's state, as a snapshot.
struct SimulatorState {
  std::array<PresetBank, kChannels> banks{};  // presets, liveBands, currentPreset (0..9)
  std::array<int, kChannels> gain{};          // attenuation 0..30
  std::array<int, kChannels> echoValue{};     // one hex digit
  std::array<int, kChannels> feedback{};      // 0 or 1
  std::array<int, kChannels> level{};         // last level reported
  int channelSelection = kSelectA;
  std::string name;   // seven characters
  std::string model;  // seven characters
  Endpoint endpoint;  // where it listens now
  bool reportsOn = false;
  std::optional<Endpoint> reportTarget;  // who switched reports on
};

struct ReceivedMessage {
  std::string text;  // the datagram up to its first NUL
  Endpoint from;
  bool dropped = false;   // lost to the --loss fault
  std::size_t index = 0;  // its number in the order of arrival (from 0)
};

class Simulator {
 public:
  explicit Simulator(SimulatorOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds and starts answering. False with a reason when the address is
  // taken, not loopback, or the state file cannot be read.
  bool Start(std::string* error = nullptr);
  void Stop();
  bool Running() const { return running_; }

  // A front-panel action: "preset A 4" (1..10), "fbk B on|off", "gain A 12"
  // (0..30), "level A 200|auto", "quit". False with a reason for bad input.
  bool Execute(std::string_view line, std::string* error = nullptr);
  bool QuitRequested() const { return quit_; }

  SimulatorState State() const;
  Endpoint CurrentEndpoint() const;

  // The datagrams received most recently, oldest first (lost ones marked).
  std::vector<ReceivedMessage> Received() const;
  // How many were received in all: the index the next one gets.
  std::size_t ReceivedCount() const;
  // Waits until a message at index >= from (lost ones excluded) satisfies
  // the predicate; returns it, or nothing after the timeout. Messages the
  // record no longer keeps are not looked at.
  std::optional<ReceivedMessage> WaitForMessage(const std::function<bool(const ReceivedMessage&)>& predicate,
                                                std::chrono::milliseconds timeout, std::size_t from = 0) const;
  // Waits until at least `count` datagrams (lost ones included) were received.
  bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
  // Convenience: a message whose text starts with the prefix (e.g. "%Z,").
  std::optional<ReceivedMessage> WaitForPrefix(std::string_view prefix, std::chrono::milliseconds timeout,
                                               std::size_t from = 0) const;

  // The last complete image of a firmware transfer (checksum bytes excluded),
  // and how many transfers ended with an end message.
  std::optional<std::vector<uint8_t>> LastImage() const;
  int CompletedTransfers() const;

  // How often the receive loop has woken (datagrams, report times, stops): a
  // loop that polls without waiting shows here.
  std::size_t LoopWakeups() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
};

}  // namespace km730s
