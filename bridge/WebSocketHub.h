#pragma once
// The WebSocket clients: each gets the receiver list, then every change. A
// client's queue is bounded: levels are kept per receiver, newest only; a
// client that lets other messages pile up, or does not finish a write in
// time, is dropped.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "ApiRouter.h"
#include "ReceiverMirror.h"

namespace km730s::bridge {

class WebSocketHub;

constexpr std::size_t kWebSocketMessageLimit = 4096;  // what a client may send
constexpr std::size_t kClientQueueLimit = 512;        // messages other than levels
constexpr std::chrono::seconds kWriteStallLimit{10};

class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
 public:
  WebSocketClient(boost::asio::ip::tcp::socket socket, WebSocketHub& hub);
  void Run(Request upgrade);

  using Text = std::shared_ptr<const std::string>;
  void Push(Text message);
  void PushLevel(const std::string& id, Text message);
  // A client that cannot keep up: counted, then closed.
  void Drop();
  void Close();

 private:
  void OnAccept(boost::beast::error_code ec);
  void Read();
  void Flush();
  void OnWrite(boost::beast::error_code ec);

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  WebSocketHub& hub_;
  boost::beast::flat_buffer readBuffer_;
  std::deque<Text> queue_;
  std::map<std::string, Text> levels_;
  std::deque<std::string> levelOrder_;
  Text writing_;
  Clock::time_point writeStart_{};
  bool open_ = false;
  bool dropped_ = false;
};

class WebSocketHub : public MirrorListener {
 public:
  explicit WebSocketHub(ReceiverMirror& mirror);
  ~WebSocketHub() override;

  void Join(const std::shared_ptr<WebSocketClient>& client);
  void Leave(WebSocketClient* client);
  std::size_t ClientCount() const { return clients_.size(); }
  std::size_t DroppedCount() const { return dropped_; }
  void CountDrop() { ++dropped_; }

  void OnLevel(const ReceiverRecord& r) override;
  void OnSummary(const ReceiverRecord& r, const Json& summary) override;
  void OnPresence(const ReceiverRecord& r) override;
  void CloseAll();

 private:
  void Broadcast(const Json& message);

  ReceiverMirror& mirror_;
  std::map<WebSocketClient*, std::weak_ptr<WebSocketClient>> clients_;
  std::size_t dropped_ = 0;
};

}  // namespace km730s::bridge
