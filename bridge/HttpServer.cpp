/*
 * Accepts TCP connections and runs an HttpSession on each, which alternates one read and one write
 * until the connection closes or becomes a WebSocket. Requests go to the ApiRouter, whose answer
 * may come later; no new read starts before it has been written, so responses keep the order of
 * the requests. A session is owned only by the handlers that hold it, and it ends when the last
 * one lets go.
 */
#include "HttpServer.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <optional>

namespace km730s::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds kRequestTimeout{30};
constexpr std::uint32_t kHeaderLimit = 8 * 1024;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, ApiRouter& router, WebSocketHub& hub)
      : stream_(std::move(socket)), router_(router), hub_(hub) {}

  void Read() {
    // A parser serves one message only, so each request gets a fresh one; buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      // The rest of the body is never read: answer and close.
      Request head = HeadOf(parser_->get());
      // Unread body bytes would be parsed as the next request if the connection stayed open.
      head.keep_alive(false);
      return Write(JsonResponse(head, 413, Json{{"error", "the body is too large"}}));
    }
    if (ec) return Close();
    Request request = parser_->release();
    if (beast::websocket::is_upgrade(request)) return Upgrade(std::move(request));
    // `request` dies when this function returns, so the router must copy what a later answer
    // needs.
    router_.Handle(request, [self = shared_from_this()](Response response) { self->Write(std::move(response)); });
  }

  void Upgrade(Request request) {
    // Passing false limits this to the host check; the origin is tested separately below.
    std::optional<Response> refusal = router_.Refusal(request, false);
    if (!refusal && request.target() != "/ws") refusal = JsonResponse(request, 404, Json{{"error", "not found"}});
    // A page elsewhere must not read the push stream through the user's browser.
    if (!refusal && !AccessPolicy::SameOrigin(request[http::field::origin], request[http::field::host]))
      refusal = JsonResponse(request, 403, Json{{"error", "cross-origin WebSocket refused"}});
    if (refusal) {
      refusal->keep_alive(false);
      return Write(std::move(*refusal));
    }
    // The client takes over the socket. No operation refers to this session any more, so it is
    // freed once the read handler ends.
    std::make_shared<WebSocketClient>(stream_.release_socket(), hub_)->Run(std::move(request));
  }

  void Write(Response response) {
    // async_write only refers to the message, so the handler shares ownership to keep it alive
    // until the write ends.
    auto shared = std::make_shared<Response>(std::move(response));
    // Gives the write its own 30 s, however long the answer took to arrive.
    stream_.expires_after(kRequestTimeout);
    http::async_write(stream_, *shared, [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
      if (ec || !shared->keep_alive()) return self->Close();
      self->Read();
    });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  ApiRouter& router_;
  WebSocketHub& hub_;
};

}  // namespace

HttpServer::HttpServer(asio::io_context& io, ApiRouter& router, WebSocketHub& hub)
    : io_(io), router_(router), hub_(hub), acceptor_(io) {}

bool HttpServer::Listen(const ListenAddress& where, std::string& error) {
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4(where.address), where.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error =
        "cannot listen on " + endpoint.address().to_string() + ":" + std::to_string(where.port) + ": " + ec.message();
    acceptor_.close(ec);
    return false;
  }
  // Read back from the socket because port 0 lets the system choose one.
  port_ = acceptor_.local_endpoint().port();
  Accept();
  return true;
}

void HttpServer::Close() {
  beast::error_code ignored;
  acceptor_.close(ignored);
}

void HttpServer::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // Close() completes the pending accept with an error, which ends the loop.
    if (ec) return;
    std::make_shared<HttpSession>(std::move(socket), router_, hub_)->Read();
    Accept();
  });
}

}  // namespace km730s::bridge
