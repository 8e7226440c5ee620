/*
 * Sends and receives UDP datagrams over one non-blocking descriptor, with a pipe beside it so that
 * another thread can end a wait. Receive polls both the socket and the pipe's read end, and
 * Interrupt writes a byte to the other end. Traffic in both directions passes through the observer
 * slot on the calling thread, before a send and after a receive. Apart from the sockets, a
 * mutex-guarded override shared by the whole process takes precedence over the host name lookup in
 * GetLocalAddress.
 */
#include "link/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace km730s {
namespace {

sockaddr_in ToSockaddr(const Ipv4& address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  // The four octets already stand in network order, so they are copied unchanged; only the port
  // needs htons.
  std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
  return sa;
}

Endpoint FromSockaddr(const sockaddr_in& sa) {
  Endpoint e;
  std::memcpy(e.address.data(), &sa.sin_addr.s_addr, 4);
  e.port = ntohs(sa.sin_port);
  return e;
}

std::mutex overrideMutex;
std::optional<Ipv4> localOverride;

}  // namespace

std::string Endpoint::AddressText() const {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
         std::to_string(address[3]);
}

std::string Endpoint::ToString() const { return AddressText() + ":" + std::to_string(port); }

UdpSocket::UdpSocket() = default;

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Open(const Ipv4& bindAddress, uint16_t port, std::string* error) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const sockaddr_in sa = ToSockaddr(bindAddress, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (error) *error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  // The members are set only after every step has succeeded, so a failed Open leaves the object
  // closed.
  fd_ = fd;
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  return true;
}

void UdpSocket::Close() {
  for (int* fd : {&fd_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

long UdpSocket::SendTo(const Endpoint& to, std::string_view data) {
  if (fd_ < 0) return -1;
  const sockaddr_in sa = ToSockaddr(to.address, to.port);
  // Shown before it leaves, so a reply read on another thread is never shown first.
  observer_.Notify(DatagramDirection::kSent, to, data);
  const ssize_t n = ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return static_cast<long>(n);
}

std::optional<Datagram> UdpSocket::Receive(int timeoutMs, std::size_t limit) {
  if (fd_ < 0) return std::nullopt;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeoutMs);
  if (ready <= 0) return std::nullopt;
  // A wake byte stays in the pipe until read, so an Interrupt made before Receive still ends the
  // next wait. Draining takes all piled-up bytes at once, and a datagram that is ready too is
  // still delivered.
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
    if (!(fds[0].revents & POLLIN)) return std::nullopt;
  }
  thread_local std::vector<char> buffer;  // reused: Receive runs in a loop on each thread
  buffer.resize(limit > 0 ? limit : 1);
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  // MSG_TRUNC makes the result the datagram's full length: with a limit of 100, a datagram of 150
  // bytes gives size 150 and 100 bytes of data.
  const ssize_t n = ::recvfrom(fd_, buffer.data(), limit, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
  if (n < 0) return std::nullopt;
  Datagram d;
  d.size = static_cast<std::size_t>(n);
  d.data.assign(buffer.data(), std::min<std::size_t>(d.size, limit));
  d.from = FromSockaddr(from);
  observer_.Notify(DatagramDirection::kReceived, d.from, d.data);
  return d;
}

void UdpSocket::Interrupt() {
  if (wakeWrite_ >= 0) {
    const char c = 1;
    // The result can be ignored when the pipe is full, because the bytes already in it wake the
    // reader.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
  }
}

void UdpSocket::SetObserver(DatagramObserver observer) { observer_.Set(std::move(observer)); }

void DatagramObserverSlot::Set(DatagramObserver observer) {
  std::lock_guard lock(mutex_);
  if (observer) {
    observer_ = std::make_shared<const DatagramObserver>(std::move(observer));
  } else {
    observer_.reset();
  }
}

void DatagramObserverSlot::Notify(DatagramDirection direction, const Endpoint& peer, std::string_view text) const {
  std::shared_ptr<const DatagramObserver> observer;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock but called outside it, so a slow observer does not hold up Set. The
    // copy keeps a replaced observer alive until its call returns, which means it may still be
    // running after Set.
    observer = observer_;
  }
  if (!observer) return;
  (*observer)(DatagramEvent{std::chrono::system_clock::now(), direction, peer, text});
}

void SetLocalAddressOverride(const std::optional<Ipv4>& address) {
  std::lock_guard lock(overrideMutex);
  localOverride = address;
}

bool GetLocalAddress(Ipv4& out) {
  {
    std::lock_guard lock(overrideMutex);
    if (localOverride) {
      out = *localOverride;
      return true;
    }
  }
  char host[200] = {};
  // The last byte is held back and stays zero, so the name is terminated even if it was cut.
  if (::gethostname(host, sizeof host - 1) != 0) return false;
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return false;
  const auto* sa = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
  std::memcpy(out.data(), &sa->sin_addr.s_addr, 4);
  ::freeaddrinfo(result);
  return true;
}

}  // namespace km730s
