/*
 * Runs one receive thread that takes datagrams from a shared socket and passes each to the handler
 * registered for its sender, to the discovery sink, or to both. One lock guards the socket,
 * another the routes, the sink and busy_. Handlers run with neither held, so they may send or
 * unregister. Removing a route waits while busy_ names it, so an owner can be destroyed
 * afterwards.
 */
#include "link/LinkHub.h"

namespace km730s {

LinkHub::LinkHub() = default;

LinkHub::~LinkHub() { Close(); }

uint64_t LinkHub::Key(const Endpoint& peer) {
  uint64_t key = 0;
  for (uint8_t byte : peer.address) key = key << 8 | byte;
  return key << 16 | peer.port;
}

bool LinkHub::Open(const Ipv4& bindAddress, uint16_t port, std::string* error) {
  // A running receiver must be joined first, as assigning to a joinable std::thread terminates the
  // program.
  Close();
  {
    std::unique_lock lock(socketMutex_);
    if (!socket_.Open(bindAddress, port, error)) return false;
    bindAddress_ = bindAddress;
    port_ = port;
  }
  // Close() left this set; the new thread would exit at once if it started before the reset.
  stop_ = false;
  receiver_ = std::thread(&LinkHub::ReceiveLoop, this);
  return true;
}

void LinkHub::Close() {
  stop_ = true;
  socket_.Interrupt();
  // Join before taking the exclusive lock: the receive thread holds the shared lock while it waits
  // for a datagram.
  if (receiver_.joinable()) receiver_.join();
  std::unique_lock lock(socketMutex_);
  socket_.Close();
}

bool LinkHub::IsOpen() const {
  std::shared_lock lock(socketMutex_);
  return socket_.IsOpen();
}

Ipv4 LinkHub::BindAddress() const {
  std::shared_lock lock(socketMutex_);
  return bindAddress_;
}

uint16_t LinkHub::Port() const {
  std::shared_lock lock(socketMutex_);
  return port_;
}

long LinkHub::SendTo(const Endpoint& to, std::string_view data) {
  std::shared_lock lock(socketMutex_);
  return socket_.SendTo(to, data);
}

bool LinkHub::Register(const Endpoint& peer, DatagramHandler handler) {
  std::lock_guard lock(routesMutex_);
  // emplace leaves an existing route untouched, so a duplicate peer only yields false.
  return routes_.emplace(Key(peer), std::make_shared<const Route>(Route{std::move(handler)})).second;
}

void LinkHub::Unregister(const Endpoint& peer) {
  std::unique_lock lock(routesMutex_);
  const auto found = routes_.find(Key(peer));
  if (found == routes_.end()) return;
  const RoutePtr route = found->second;
  routes_.erase(found);
  WaitUntilIdle(lock, route);
}

bool LinkHub::SetDiscoverySink(DatagramHandler sink) {
  std::lock_guard lock(routesMutex_);
  if (sink_) return false;
  sink_ = std::make_shared<const Route>(Route{std::move(sink)});
  return true;
}

void LinkHub::ClearDiscoverySink() {
  std::unique_lock lock(routesMutex_);
  const RoutePtr route = std::move(sink_);
  sink_.reset();
  if (route) WaitUntilIdle(lock, route);
}

void LinkHub::WaitUntilIdle(std::unique_lock<std::mutex>& lock, const RoutePtr& route) {
  // From inside the handler itself waiting would never end; it returns to the hub anyway.
  if (std::this_thread::get_id() == receiverId_) return;
  // The wait releases routesMutex_, which Dispatch needs to change busy_.
  routeIdle_.wait(lock, [&] { return busy_ != route; });
}

void LinkHub::SetObserver(DatagramObserver observer) { socket_.SetObserver(std::move(observer)); }

std::size_t LinkHub::SessionCount() const {
  std::lock_guard lock(routesMutex_);
  return routes_.size();
}

void LinkHub::ReceiveLoop() {
  {
    std::lock_guard lock(routesMutex_);
    receiverId_ = std::this_thread::get_id();
  }
  while (!stop_) {
    std::optional<Datagram> datagram;
    {
      std::shared_lock lock(socketMutex_);
      // No time-out: Close() interrupts the wait, so an idle hub costs nothing.
      datagram = socket_.Receive(-1, kReceiveLimit);
    }
    if (datagram) Dispatch(*datagram);
  }
  // Thread ids can be reused; a stale one could let another thread skip the wait.
  std::lock_guard lock(routesMutex_);
  receiverId_ = {};
}

void LinkHub::Dispatch(const Datagram& datagram) {
  const uint64_t key = Key(datagram.from);
  RoutePtr session, sink;
  {
    std::lock_guard lock(routesMutex_);
    if (const auto found = routes_.find(key); found != routes_.end()) session = found->second;
    if (sink_ && (!session || datagram.data.find("%L") != std::string::npos)) sink = sink_;
    busy_ = sink ? sink : session;
  }
  if (!session && !sink) {
    ++dropped_;
    return;
  }
  if (sink) {
    sink->handler(datagram);
    std::lock_guard lock(routesMutex_);
    // The session may have gone while the sink ran: its owner may be gone too.
    const auto found = routes_.find(key);
    // Comparing pointers also catches a peer that was unregistered and registered again meanwhile:
    // its new route does not get this older datagram.
    busy_ = session && found != routes_.end() && found->second == session ? session : nullptr;
    if (!busy_) session.reset();
  }
  // Frees a waiting ClearDiscoverySink before the session's handler starts.
  routeIdle_.notify_all();
  if (session) session->handler(datagram);
  {
    std::lock_guard lock(routesMutex_);
    busy_.reset();
  }
  routeIdle_.notify_all();
}

}  // namespace km730s
