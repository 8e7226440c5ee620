#pragma once
// The whole bridge in one object: the mirror of every receiver, the HTTP and
// WebSocket server, the OSC server, and the discovery sweeps. Run() drives it
// on the calling thread, which owns all of it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <memory>
#include <string>

#include "AccessPolicy.h"
#include "ApiRouter.h"
#include "BridgeOptions.h"
#include "HttpServer.h"
#include "OscServer.h"
#include "ReceiverMirror.h"
#include "WebSocketHub.h"
#include "link/Discovery.h"

namespace km730s::bridge {

class BridgeApp {
 public:
  explicit BridgeApp(BridgeOptions options, SessionFactory factory = {});
  ~BridgeApp();

  // Reads the token, binds both servers, starts every session. False with a reason.
  bool Start(std::string& error);
  // Runs until Stop() or SIGINT/SIGTERM (when `signals` is set).
  void Run(bool signals = true);
  // Safe from any thread.
  void Stop();

  boost::asio::io_context& Io() { return io_; }
  ReceiverMirror& Mirror() { return mirror_; }
  WebSocketHub& Hub() { return hub_; }
  // The shared link socket, e.g. to observe every datagram.
  LinkHub& Links() { return *linkHub_; }
  uint16_t HttpPort() const { return http_.Port(); }
  uint16_t OscPort() const { return osc_.Port(); }

 private:
  void Shutdown();
  // One sweep of the local /24: every receiver that answers joins the mirror.
  void Discover();

  BridgeOptions options_;
  std::shared_ptr<LinkHub> linkHub_ = std::make_shared<LinkHub>();
  boost::asio::io_context io_;
  AccessPolicy policy_;
  ReceiverMirror mirror_;
  WebSocketHub hub_;
  ApiRouter router_;
  HttpServer http_;
  OscServer osc_;
  std::unique_ptr<boost::asio::signal_set> signals_;
  std::unique_ptr<DeviceSearch> search_;
  boost::asio::steady_timer searchTimer_{io_};
};

// Sessions of receivers over the link, all on one hub.
SessionFactory LinkSessionFactory(std::shared_ptr<LinkHub> hub);

}  // namespace km730s::bridge
