#pragma once
// A thin non-blocking IPv4 UDP socket: bind, send, and receive with a poll
// timeout that another thread can cut short with Interrupt().
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace km730s {

using Ipv4 = std::array<uint8_t, 4>;

constexpr uint16_t kDefaultLinkPort = 39030;
constexpr const char* kDefaultReceiverAddress = "192.168.1.88";

struct Endpoint {
  Ipv4 address{};
  uint16_t port = 0;
  std::string ToString() const;     // "127.0.0.2:39030"
  std::string AddressText() const;  // "127.0.0.2"
  bool operator==(const Endpoint&) const = default;
};

struct Datagram {
  std::string data;      // at most the receive limit
  std::size_t size = 0;  // the datagram's real size, which may exceed data.size()
  Endpoint from;
};

// The hook that sees every datagram a socket sends or receives: the panel's
// link log, the CLI's trace and the bridge all read the traffic through it.
enum class DatagramDirection { kSent, kReceived };

struct DatagramEvent {
  std::chrono::system_clock::time_point time;
  DatagramDirection direction = DatagramDirection::kSent;
  Endpoint peer;          // where it went, or where it came from
  std::string_view text;  // the bytes as they crossed (received: at most the receive limit)
};

// Runs on the thread that sent or received: it must be quick and must not call
// back into the socket.
using DatagramObserver = std::function<void(const DatagramEvent&)>;

// Holds one observer that any thread may replace while others notify it.
class DatagramObserverSlot {
 public:
  void Set(DatagramObserver observer);
  // Shows the datagram to the observer, if one is set, stamped now.
  void Notify(DatagramDirection direction, const Endpoint& peer, std::string_view text) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const DatagramObserver> observer_;
};

class UdpSocket {
 public:
  UdpSocket();
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds to address:port (0.0.0.0 for all interfaces). No address reuse, so a
  // second socket on the same port fails, as the receiver exchanges rely on.
  bool Open(const Ipv4& bindAddress, uint16_t port, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, for a loop that waits on many sockets at once (-1 when closed).
  int Handle() const { return fd_; }

  // Bytes sent, or -1.
  long SendTo(const Endpoint& to, std::string_view data);

  // Waits up to timeoutMs (0: do not wait, -1: for ever) for one datagram of at
  // most `limit` bytes. Returns nothing on time-out, error or Interrupt().
  std::optional<Datagram> Receive(int timeoutMs, std::size_t limit = 65536);

  // Wakes a thread blocked in Receive; safe from any thread.
  void Interrupt();

  // Every datagram sent or received from now on is shown to `observer` (empty:
  // none); one to be sent as it goes out, before any reply to it. Safe from any
  // thread; the observer runs on the sending or receiving one.
  void SetObserver(DatagramObserver observer);

 private:
  int fd_ = -1;
  DatagramObserverSlot observer_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

// The panel's own IPv4 address: the override when one is set (--local), else
// the first address the host name resolves to. False leaves `out` untouched.
bool GetLocalAddress(Ipv4& out);
void SetLocalAddressOverride(const std::optional<Ipv4>& address);

}  // namespace km730s
