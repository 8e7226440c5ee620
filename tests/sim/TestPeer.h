#pragma once
// A panel-side socket for talking to a simulator in tests, plus small frame
// helpers. Everything stays on loopback.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "link/Frame.h"
#include "link/UdpSocket.h"

namespace km730s::testing {

inline Ipv4 Loopback(uint8_t b, uint8_t c, uint8_t d) { return {127, b, c, d}; }

// Builds "%<body><checksum>#" where body is "L,01,...,".
inline std::string Framed(std::string_view body) {
  std::string text = "%";
  text.append(body);
  FinishMessage(text);
  return text;
}

class TestPeer {
 public:
  TestPeer(const Ipv4& at, uint16_t port) { ok_ = socket_.Open(at, port); }
  bool Ok() const { return ok_; }
  void Send(const Endpoint& to, std::string_view text) { socket_.SendTo(to, text); }
  // The next datagram whose text starts with the prefix; others are skipped.
  std::optional<Datagram> Expect(std::string_view prefix, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto d = socket_.Receive(static_cast<int>(left.count()));
      if (d && d->data.rfind(prefix, 0) == 0) return d;
    }
  }
  // Whatever is queued now, without waiting.
  std::optional<Datagram> Pending() { return socket_.Receive(0); }
  UdpSocket& Socket() { return socket_; }

 private:
  UdpSocket socket_;
  bool ok_ = false;
};

}  // namespace km730s::testing
