#pragma once
// Loopback ports for a benchmark run, so two runs on one machine never meet:
// KM730S_BENCH_PORT (plus the caller's offset) when it is set, else a port the
// system reports free for UDP on every address of the pair at this moment.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "link/UdpSocket.h"

namespace km730s::bench {

inline int BindUdp(const Ipv4& address, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(static_cast<uint32_t>(address[0]) << 24 | address[1] << 16 | address[2] << 8 | address[3]);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// A port free on each address (both ends of a link bind the same port).
inline uint16_t RunPort(std::initializer_list<Ipv4> addresses, uint16_t offset = 0) {
  if (const char* fixed = std::getenv("KM730S_BENCH_PORT")) return static_cast<uint16_t>(std::atoi(fixed) + offset);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int first = BindUdp(*addresses.begin(), 0);
    if (first < 0) break;
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(first, reinterpret_cast<sockaddr*>(&at), &size);
    const uint16_t port = ntohs(at.sin_port);
    std::vector<int> held{first};
    bool free = true;
    for (auto it = addresses.begin() + 1; it != addresses.end() && free; ++it) {
      const int fd = BindUdp(*it, port);
      free = fd >= 0;
      if (free) held.push_back(fd);
    }
    for (int fd : held) ::close(fd);
    if (free) return port;
  }
  return 0;
}

}  // namespace km730s::bench
