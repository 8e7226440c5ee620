#pragma once
// The TCP listener and one session per connection: HTTP/1.1 requests with
// size limits and timeouts, and the upgrade of "/ws" to a WebSocket client.
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "ApiRouter.h"
#include "BridgeOptions.h"
#include "WebSocketHub.h"

namespace km730s::bridge {

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, ApiRouter& router, WebSocketHub& hub);
  // Binds and starts accepting; false with a reason when the address is taken.
  bool Listen(const ListenAddress& where, std::string& error);
  void Close();
  uint16_t Port() const { return port_; }

 private:
  void Accept();

  boost::asio::io_context& io_;
  ApiRouter& router_;
  WebSocketHub& hub_;
  boost::asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
};

}  // namespace km730s::bridge
