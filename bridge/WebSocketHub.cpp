/*
 * Turns the mirror's change callbacks into JSON texts and queues them for the connected clients,
 * one write at a time per client. A client goes from Run through OnAccept to Join, which pushes
 * the receiver list ahead of any change, and then keeps reading. Push and PushLevel fill two
 * stores that Flush empties, and OnWrite calls Flush again for the next text. The hub holds weak
 * pointers; the handler of a pending read or write keeps the client alive. Nothing is locked, so
 * all of it must run on one thread.
 */
#include "WebSocketHub.h"

#include "ReceiverJson.h"

namespace km730s::bridge {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

WebSocketClient::Text Share(const Json& message) { return std::make_shared<const std::string>(DumpJson(message)); }

}  // namespace

WebSocketClient::WebSocketClient(boost::asio::ip::tcp::socket socket, WebSocketHub& hub)
    : ws_(std::move(socket)), hub_(hub) {}

void WebSocketClient::Run(Request upgrade) {
  // The WebSocket stream brings its own timeouts, set on the next line; the TCP stream's timer
  // must be off or the two would interfere.
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(kWebSocketMessageLimit);
  ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
}

void WebSocketClient::OnAccept(beast::error_code ec) {
  if (ec) return;
  // Must come before Join, whose Push is ignored while the client is not open.
  open_ = true;
  hub_.Join(shared_from_this());
  Read();
}

void WebSocketClient::Read() {
  // Clients have nothing to say yet; reading notices a close and enforces the size limit.
  ws_.async_read(readBuffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->open_ = false;
      self->hub_.Leave(self.get());
      return;
    }
    self->readBuffer_.consume(self->readBuffer_.size());
    self->Read();
  });
}

void WebSocketClient::Push(Text message) {
  if (!open_ || dropped_) return;
  // A stalled write is noticed here when the next message comes, not by a timer.
  if (queue_.size() >= kClientQueueLimit || (writing_ && Clock::now() - writeStart_ > kWriteStallLimit)) {
    return Drop();
  }
  queue_.push_back(std::move(message));
  Flush();
}

void WebSocketClient::PushLevel(const std::string& id, Text message) {
  if (!open_ || dropped_) return;
  if (writing_ && Clock::now() - writeStart_ > kWriteStallLimit) return Drop();
  // A receiver already waiting keeps its place and gets the new text: levels for X, Y, X leave the
  // order X, Y with X's second text. So an id stands in levelOrder_ once.
  auto [it, added] = levels_.try_emplace(id, message);
  if (added) {
    levelOrder_.push_back(id);
  } else {
    it->second = std::move(message);  // the newest level wins
  }
  Flush();
}

void WebSocketClient::Drop() {
  if (dropped_) return;
  hub_.CountDrop();
  Close();
}

void WebSocketClient::Close() {
  if (dropped_) return;
  // Set for any close made here, but only Drop counts it. Closing the socket ends the pending read
  // and write with an error, which releases their hold on the client.
  dropped_ = true;
  open_ = false;
  hub_.Leave(this);
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

void WebSocketClient::Flush() {
  // writing_ is also the busy mark: the stream allows one write at a time. It keeps the text alive
  // too, since the buffer handed to async_write merely points into it.
  if (writing_ || !open_) return;
  if (!queue_.empty()) {
    writing_ = std::move(queue_.front());
    queue_.pop_front();
  } else if (!levelOrder_.empty()) {
    const auto it = levels_.find(levelOrder_.front());
    levelOrder_.pop_front();
    writing_ = std::move(it->second);
    levels_.erase(it);
  } else {
    return;
  }
  writeStart_ = Clock::now();
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(*writing_),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
}

void WebSocketClient::OnWrite(beast::error_code ec) {
  // Cleared first, or Flush would return at once and the queue would stand still.
  writing_.reset();
  if (ec) {
    open_ = false;
    hub_.Leave(this);
    return;
  }
  Flush();
}

WebSocketHub::WebSocketHub(ReceiverMirror& mirror) : mirror_(mirror) { mirror_.AddListener(this); }

WebSocketHub::~WebSocketHub() { mirror_.RemoveListener(this); }

void WebSocketHub::Join(const std::shared_ptr<WebSocketClient>& client) {
  clients_[client.get()] = client;
  client->Push(Share(ReceiversMessage(mirror_)));
}

void WebSocketHub::Leave(WebSocketClient* client) { clients_.erase(client); }

void WebSocketHub::Broadcast(const Json& message) {
  if (clients_.empty()) return;
  const WebSocketClient::Text text = Share(message);
  // Pushing may drop a client, which leaves the map: walk a copy.
  const auto clients = clients_;
  for (const auto& [raw, weak] : clients) {
    if (auto client = weak.lock()) client->Push(text);
  }
}

void WebSocketHub::OnLevel(const ReceiverRecord& r) {
  if (clients_.empty()) return;
  const WebSocketClient::Text text = Share(LevelMessage(r));
  const auto clients = clients_;
  for (const auto& [raw, weak] : clients) {
    if (auto client = weak.lock()) client->PushLevel(r.id, text);
  }
}

void WebSocketHub::OnSummary(const ReceiverRecord& r, const Json& summary) { Broadcast(SummaryMessage(r, summary)); }

void WebSocketHub::OnPresence(const ReceiverRecord& r) { Broadcast(PresenceMessage(r)); }

void WebSocketHub::CloseAll() {
  const auto clients = clients_;
  for (const auto& [raw, weak] : clients) {
    if (auto client = weak.lock()) client->Close();
  }
  // Close has already taken the living clients out; this removes entries whose client is gone.
  clients_.clear();
}

}  // namespace km730s::bridge
