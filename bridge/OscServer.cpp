/*
 * Serves OSC over one UDP socket in both directions. An incoming datagram passes the sender check
 * and liblo's decoding, then either renews a subscription or becomes an action that the mirror
 * executes on each matching receiver. In the other direction the mirror calls this class as a
 * listener, and levels and online states go out to the subscribers. The subscriber list and the
 * refusal count have no lock, so the handlers and the listener calls must share one thread.
 */
#include "OscServer.h"

#include <lo/lo.h>

#include <cstdlib>
#include <cstring>

#include "OscCommands.h"

namespace km730s::bridge {
namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

constexpr std::string_view kSubscribePath = "/km730s/subscribe";

// OSC aligns arguments to four bytes while lo_arg is a union holding eight-byte
// members, so values are copied out rather than read through the union.
template <typename T>
T ArgumentValue(const lo_arg* arg) {
  T value;
  std::memcpy(&value, static_cast<const void*>(arg), sizeof value);
  return value;
}

// OSC strings lie in the message itself, ending in a zero byte, so the argument's address is the
// text. It lives only as long as the message; Arguments copies it into a std::string.
const char* ArgumentText(const lo_arg* arg) { return reinterpret_cast<const char*>(arg); }

// The arguments of a decoded message, numbers and strings; other types are kept empty.
std::vector<OscArgument> Arguments(lo_message message) {
  std::vector<OscArgument> out;
  const int count = lo_message_get_argc(message);
  const char* types = lo_message_get_types(message);
  lo_arg** argv = lo_message_get_argv(message);
  for (int i = 0; i < count; ++i) {
    OscArgument a;
    switch (types[i]) {
      case LO_INT32:
        a.number = ArgumentValue<int32_t>(argv[i]);
        break;
      case LO_FLOAT:
        a.number = ArgumentValue<float>(argv[i]);
        break;
      case LO_DOUBLE:
        a.number = ArgumentValue<double>(argv[i]);
        break;
      case LO_INT64:
        a.number = static_cast<double>(ArgumentValue<int64_t>(argv[i]));
        break;
      case LO_STRING:
        a.text = ArgumentText(argv[i]);
        break;
      case LO_SYMBOL:
        a.text = ArgumentText(argv[i]);
        break;
      default:
        break;
    }
    // Pushed even when empty, so the count stays true: a number followed by a blob is two
    // arguments, and a verb that wants one refuses it.
    out.push_back(std::move(a));
  }
  return out;
}

Ipv4 SenderAddress(const udp::endpoint& from) {
  if (from.address().is_v4()) return from.address().to_v4().to_bytes();
  return Ipv4{};
}

// A receiver whose name is still empty can be reached by its id only, whatever the pattern.
bool Matches(const std::string& text, const std::string& pattern) {
  return !text.empty() && lo_pattern_match(text.c_str(), pattern.c_str()) != 0;
}

}  // namespace

// The mirror keeps a plain pointer to this object until the destructor removes it, so the mirror
// must outlive the server.
OscServer::OscServer(asio::io_context& io, ReceiverMirror& mirror, const AccessPolicy& policy)
    : mirror_(mirror), policy_(policy), socket_(io) {
  mirror_.AddListener(this);
}

OscServer::~OscServer() { mirror_.RemoveListener(this); }

bool OscServer::Listen(const ListenAddress& where, std::string& error) {
  boost::system::error_code ec;
  const udp::endpoint endpoint(asio::ip::address_v4(where.address), where.port);
  socket_.open(udp::v4(), ec);
  if (!ec) socket_.bind(endpoint, ec);
  if (ec) {
    // The text is built before the close below, which overwrites ec.
    error = "cannot listen for OSC on " + endpoint.address().to_string() + ":" + std::to_string(where.port) + ": " +
            ec.message();
    socket_.close(ec);
    return false;
  }
  // Sends are synchronous on this thread; non-blocking mode makes a full buffer return an error
  // instead of stalling it.
  socket_.non_blocking(true, ec);
  // Read back from the socket because a requested port of 0 lets the system choose one.
  port_ = socket_.local_endpoint().port();
  Receive();
  return true;
}

void OscServer::Close() {
  boost::system::error_code ignored;
  socket_.close(ignored);
}

// Keeps one receive outstanding, since buffer_ and sender_ are shared by them all; the next starts
// only after the datagram has been handled. An abort or a closed socket ends the chain, while
// other errors skip one datagram and carry on.
void OscServer::Receive() {
  socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](boost::system::error_code ec, std::size_t size) {
    if (ec == asio::error::operation_aborted || !socket_.is_open()) return;
    if (!ec) HandleDatagram(buffer_.data(), size, sender_);
    Receive();
  });
}

void OscServer::HandleDatagram(const void* data, std::size_t size, const udp::endpoint& from) {
  if (!policy_.OscSenderAllowed(SenderAddress(from))) {
    ++refused_;
    return;
  }
  // liblo takes non-const pointers, so it works on a private copy. The path points into that copy,
  // which is why it remains readable after the message is freed.
  std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  int result = 0;
  const char* path = copy.empty() ? nullptr : lo_get_path(copy.data(), static_cast<ssize_t>(copy.size()));
  lo_message message = path ? lo_message_deserialise(copy.data(), copy.size(), &result) : nullptr;
  if (!message) {
    ++refused_;
    return;
  }
  std::vector<OscArgument> arguments = Arguments(message);
  const std::string pathText(path);
  lo_message_free(message);

  if (pathText == kSubscribePath) {
    // The optional number is the port to send to at the sender's address: 9000 selects port 9000
    // whatever port the request came from. Without an argument the sender's own port is used.
    if (arguments.size() == 1 && arguments[0].number && *arguments[0].number >= 1 && *arguments[0].number <= 65535) {
      return Subscribe(udp::endpoint(from.address(), static_cast<uint16_t>(*arguments[0].number)));
    }
    if (arguments.empty()) return Subscribe(from);
    ++refused_;
    return;
  }
  // With a token set, a control message carries it as one more string argument, the last.
  if (policy_.HasToken()) {
    if (arguments.empty() || !arguments.back().text || !policy_.TokenMatches(*arguments.back().text)) {
      ++refused_;
      return;
    }
    // The token is removed before parsing because the verbs expect exactly one argument.
    arguments.pop_back();
  }
  std::string error;
  const std::optional<OscCommand> command = OscCommandFrom(pathText, arguments, error);
  if (!command) {
    ++refused_;
    return;
  }
  // One pattern may address several receivers; the single condition runs the action once even if
  // both id and name match. The outcome is dropped as OSC gets no reply, so a failure in Execute
  // does not count as refused.
  for (const auto& r : mirror_.Receivers()) {
    if (Matches(r->id, command->receiverPattern) || Matches(r->name, command->receiverPattern))
      mirror_.Execute(r->id, command->action, [](Outcome) {});
  }
}

void OscServer::Subscribe(const udp::endpoint& to) {
  const auto until = Clock::now() + kSubscriptionLength;
  // Renewal comes before the capacity check, so a known subscriber can extend its time even when
  // the list is full.
  for (Subscriber& s : subscribers_) {
    if (s.to == to) {
      s.until = until;
      return;
    }
  }
  // Expired entries are cleared before counting, so they do not take places from new subscribers.
  std::erase_if(subscribers_, [](const Subscriber& s) { return s.until < Clock::now(); });
  if (subscribers_.size() >= kMaxSubscribers) {
    ++refused_;
    return;
  }
  subscribers_.push_back({to, until});
}

void OscServer::SendInt(const std::string& path, int value) {
  const auto now = Clock::now();
  std::erase_if(subscribers_, [&](const Subscriber& s) { return s.until < now; });
  if (subscribers_.empty()) return;
  lo_message message = lo_message_new();
  lo_message_add_int32(message, value);
  std::size_t size = 0;
  // With no target buffer given, liblo allocates one that must be released with free. The same
  // bytes serve every subscriber.
  void* bytes = lo_message_serialise(message, path.c_str(), nullptr, &size);
  lo_message_free(message);
  if (!bytes) return;
  for (const Subscriber& s : subscribers_) {
    boost::system::error_code ignored;  // a full socket buffer loses this one message, as UDP may
    socket_.send_to(asio::buffer(bytes, size), s.to, 0, ignored);
  }
  std::free(bytes);
}

void OscServer::OnLevel(const ReceiverRecord& r) {
  if (subscribers_.empty()) return;
  SendInt("/km730s/" + r.id + "/A/level", r.state.link.level[0]);
  SendInt("/km730s/" + r.id + "/B/level", r.state.link.level[1]);
}

void OscServer::OnPresence(const ReceiverRecord& r) {
  if (subscribers_.empty()) return;
  SendInt("/km730s/" + r.id + "/online", r.Online() ? 1 : 0);
}

}  // namespace km730s::bridge
