#pragma once
// One UDP socket on the link port, shared by every receiver session. Every
// receiver replies to the port our status request names, so many sessions (the
// bridge: hundreds) must share the one socket. Its single receive thread reads
// each datagram once and hands it to the session registered for the sender's
// endpoint (address and port); discovery replies go to the search's sink; a
// stranger's datagram goes nowhere. Sessions keep their own sender threads and
// pacing; the hub only receives, routes and sends.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "link/UdpSocket.h"

namespace km730s {

class LinkHub {
 public:
  // The link's receive buffer: a datagram of this size or more is cut (its
  // Datagram::size still tells the real size, so a session can refuse it).
  static constexpr std::size_t kReceiveLimit = 1024;

  // Runs on the hub's receive thread; it must not block for long, since every
  // other session waits behind it, and must not Close the hub.
  using DatagramHandler = std::function<void(const Datagram&)>;

  LinkHub();
  ~LinkHub();  // Close()
  LinkHub(const LinkHub&) = delete;
  LinkHub& operator=(const LinkHub&) = delete;

  // Binds bindAddress:port and starts the receive thread. False with the
  // system's reason when the port is taken or the address is not ours.
  bool Open(const Ipv4& bindAddress, uint16_t port, std::string* error = nullptr);
  // Stops the receive thread and frees the port; registrations stay, so an
  // Open again serves the same sessions.
  void Close();
  bool IsOpen() const;
  Ipv4 BindAddress() const;
  uint16_t Port() const;

  // Safe from any thread, many at once. Bytes sent, or -1 (also when closed).
  long SendTo(const Endpoint& to, std::string_view data);

  // Datagrams from `peer` go to `handler` from now on. False when the peer has
  // a session already (one session per receiver endpoint).
  bool Register(const Endpoint& peer, DatagramHandler handler);
  // After it returns the peer's handler no longer runs and is not running,
  // unless called from that very handler.
  void Unregister(const Endpoint& peer);

  // The search's sink: every datagram containing a discovery reply ("%L"),
  // from anyone, and while it is set every datagram of a stranger (a reply may
  // be split over datagrams). A registered sender's datagram still reaches its
  // session too. False when a sink is set already.
  bool SetDiscoverySink(DatagramHandler sink);
  // As Unregister: after it returns the sink no longer runs.
  void ClearDiscoverySink();

  // Sees every datagram the socket sends and receives, strangers' included.
  void SetObserver(DatagramObserver observer);

  std::size_t SessionCount() const;
  // Datagrams nobody took (strangers while no sink is set).
  uint64_t DroppedCount() const { return dropped_; }

 private:
  struct Route {
    DatagramHandler handler;
  };
  using RoutePtr = std::shared_ptr<const Route>;

  static uint64_t Key(const Endpoint& peer);
  void ReceiveLoop();
  void Dispatch(const Datagram& datagram);
  void WaitUntilIdle(std::unique_lock<std::mutex>& lock, const RoutePtr& route);

  // The socket: shared for send and receive, exclusive for open and close.
  mutable std::shared_mutex socketMutex_;
  UdpSocket socket_;
  Ipv4 bindAddress_{};
  uint16_t port_ = 0;
  std::thread receiver_;
  std::atomic<bool> stop_{false};

  mutable std::mutex routesMutex_;
  std::condition_variable routeIdle_;
  std::unordered_map<uint64_t, RoutePtr> routes_;
  RoutePtr sink_;
  RoutePtr busy_;  // the route whose handler runs now
  std::thread::id receiverId_;
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace km730s
