#pragma once
// What the bridge tests share: simulated receivers in the test's process, the
// bridge on its own thread, and small HTTP and WebSocket clients.
#include <gtest/gtest.h>

#include <lo/lo.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BridgeApp.h"
#include "link/Frame.h"
#include "sim/Simulator.h"

namespace km730s::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds kGenerous{20};

struct HttpAnswer {
  int status = 0;
  std::string body;
  std::string contentType;
  Json json;  // discarded when the body is not JSON
};

using Headers = std::vector<std::pair<std::string, std::string>>;

inline HttpAnswer HttpCall(const std::string& host, uint16_t port, http::verb verb, const std::string& target,
                           const std::string& body = {}, const Headers& headers = {},
                           const std::string& contentType = "application/json") {
  HttpAnswer answer;
  try {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address(host), port));
    http::request<http::string_body> request{verb, target, 11};
    request.set(http::field::host, host + ":" + std::to_string(port));
    for (const auto& [name, value] : headers) request.set(name, value);
    if (!body.empty()) {
      request.set(http::field::content_type, contentType);
      request.body() = body;
    }
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    answer.status = static_cast<int>(response.result_int());
    answer.body = response.body();
    answer.contentType = std::string(response[http::field::content_type]);
    answer.json = Json::parse(answer.body, nullptr, false);
  } catch (const std::exception& e) {
    answer.body = e.what();
  }
  return answer;
}

// Waits for `condition`, checking every 20 ms, up to `timeout`.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kGenerous) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A WebSocket client that reads on demand.
class WsClient {
 public:
  bool Connect(const std::string& host, uint16_t port, const std::string& origin = {}, int receiveBuffer = 0) {
    try {
      auto& socket = beast::get_lowest_layer(ws_).socket();
      socket.open(tcp::v4());
      if (receiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
      socket.connect(tcp::endpoint(asio::ip::make_address(host), port));
      if (!origin.empty()) {
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& r) { r.set(http::field::origin, origin); }));
      }
      ws_.handshake(host + ":" + std::to_string(port), "/ws");
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // The next message, or nothing when the connection ends or nothing comes in time.
  std::optional<Json> Next(std::chrono::milliseconds timeout = kGenerous) {
    beast::get_lowest_layer(ws_).expires_after(timeout);
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return std::nullopt;
    return Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
  }
  // Reads until a message satisfies the predicate.
  std::optional<Json> NextWhere(const std::function<bool(const Json&)>& predicate,
                                std::chrono::milliseconds timeout = kGenerous) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto m = Next(left);
      if (!m) return std::nullopt;
      if (predicate(*m)) return m;
    }
  }

 private:
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_{io_};
};

struct RigOptions {
  std::string net;    // "127.0.131": receivers on .2, .3, ..., the bridge on .1
  uint16_t port = 0;  // the link port: the bridge's and every receiver's
  std::vector<std::string> names;
  std::vector<Ipv4> silentReceivers;  // configured, but nothing answers there
  std::string tokenFile;
  std::vector<bridge::Network> oscAllow;
  bool discover = false;  // the bridge finds the receivers itself
};

// Simulators, and the bridge on its own thread with HTTP and OSC on free ports.
class BridgeRig {
 public:
  explicit BridgeRig(RigOptions options) : options_(std::move(options)) {}
  ~BridgeRig() { Stop(); }

  std::string Host() const { return options_.net + ".1"; }
  std::string ReceiverId(int k) const { return options_.net + "." + std::to_string(k + 2); }
  uint16_t HttpPort() const { return app_->HttpPort(); }
  uint16_t OscPort() const { return app_->OscPort(); }
  Simulator& Sim(int k) { return *sims_[k]; }
  bridge::BridgeApp& App() { return *app_; }

  SimulatorOptions SimOptions(int k) const {
    SimulatorOptions o;
    o.address = ReceiverId(k);
    o.port = options_.port;
    o.name = options_.names[k];
    return o;
  }

  bool Start() {
    Ipv4 local{};
    ParseIpv4(Host(), local);
    SetLocalAddressOverride(local);
    bridge::BridgeOptions o;
    o.local = local;
    o.port = options_.port;
    o.http = {local, 0};
    o.osc = {local, 0};
    o.tokenFile = options_.tokenFile;
    if (!options_.oscAllow.empty()) o.oscAllow = options_.oscAllow;
    for (std::size_t k = 0; k < options_.names.size(); ++k) {
      sims_.push_back(std::make_unique<Simulator>(SimOptions(static_cast<int>(k))));
      if (!sims_.back()->Start()) return false;
      Endpoint e;
      ParseIpv4(ReceiverId(static_cast<int>(k)), e.address);
      e.port = options_.port;
      if (!options_.discover) o.receivers.push_back(e);
    }
    o.discover = options_.discover;
    for (const Ipv4& silent : options_.silentReceivers) o.receivers.push_back(Endpoint{silent, options_.port});
    app_ = std::make_unique<bridge::BridgeApp>(o);
    std::string error;
    if (!app_->Start(error)) {
      ADD_FAILURE() << error;
      return false;
    }
    thread_ = std::thread([this] { app_->Run(false); });
    return true;
  }

  void Stop() {
    if (app_) app_->Stop();
    if (thread_.joinable()) thread_.join();
    app_.reset();
    for (auto& s : sims_) s->Stop();
  }

  HttpAnswer Get(const std::string& target) { return HttpCall(Host(), HttpPort(), http::verb::get, target); }
  HttpAnswer Post(const std::string& target, const std::string& body, const Headers& headers = {}) {
    return HttpCall(Host(), HttpPort(), http::verb::post, target, body, headers);
  }

  // Every simulated receiver online, read back, its name known.
  bool WaitAllReady() {
    return WaitUntil([&] {
      const HttpAnswer a = Get("/api/receivers");
      if (a.status != 200 || !a.json.is_array()) return false;
      int ready = 0;
      for (const Json& r : a.json) {
        ready += r["online"].get<bool>() && r["readBack"].get<bool>() && !r["name"].get<std::string>().empty();
      }
      return ready == static_cast<int>(sims_.size());
    });
  }

  // A fresh receiver on the same address, as when a stopped one is switched on again.
  bool RestartSim(int k) {
    sims_[k]->Stop();
    sims_[k] = std::make_unique<Simulator>(SimOptions(k));
    return sims_[k]->Start();
  }
  void StopSim(int k) { sims_[k]->Stop(); }

  // Runs `work` on the bridge's owner thread and waits for it.
  void OnOwner(const std::function<void()>& work) {
    std::promise<void> done;
    asio::post(app_->Io(), [&] {
      work();
      done.set_value();
    });
    done.get_future().wait();
  }

  Json Summary(int k) { return Get("/api/receivers/" + ReceiverId(k)).json["summary"]; }

 private:
  RigOptions options_;
  std::vector<std::unique_ptr<Simulator>> sims_;
  std::unique_ptr<bridge::BridgeApp> app_;
  std::thread thread_;
};

// One OSC argument: 'i', 'f' (number) or 's' (text).
struct OscArg {
  char type;
  double number = 0;
  std::string text = {};
};

inline std::string OscBytes(const std::string& path, const std::vector<OscArg>& args) {
  lo_message m = lo_message_new();
  for (const OscArg& a : args) {
    if (a.type == 'i') lo_message_add_int32(m, static_cast<int32_t>(a.number));
    if (a.type == 'f') lo_message_add_float(m, static_cast<float>(a.number));
    if (a.type == 's') lo_message_add_string(m, a.text.c_str());
  }
  std::size_t size = 0;
  void* bytes = lo_message_serialise(m, path.c_str(), nullptr, &size);
  lo_message_free(m);
  std::string out(static_cast<const char*>(bytes), size);
  std::free(bytes);
  return out;
}

// The commands (E, D, J, K) a simulator received from log position `from` on.
inline std::vector<std::string> CommandsSince(const Simulator& sim, std::size_t from) {
  std::vector<std::string> out;
  for (const ReceivedMessage& m : sim.Received()) {
    if (m.index < from || m.text.size() < 2) continue;
    if (m.text[1] == 'E' || m.text[1] == 'D' || m.text[1] == 'J') out.push_back(m.text);
  }
  return out;
}

}  // namespace km730s::test
