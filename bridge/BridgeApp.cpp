/*
 * Wires the mirror, the servers and the link hub together and runs them on one io_context. Start()
 * goes from the token and the sockets to the sessions and optional discovery, so a bind failure
 * returns before any receiver is added. Discovery results arrive on another thread and are posted
 * to the io_context. Shutdown() is the single teardown path, reached from Stop(), a signal or the
 * destructor.
 */
#include "BridgeApp.h"

#include <boost/asio/post.hpp>
#include <csignal>
#include <cstdio>

#include "link/Frame.h"

namespace km730s::bridge {

namespace asio = boost::asio;

namespace {
// How long a sweep's search listens for late replies when no rediscovery follows.
constexpr std::chrono::seconds kSearchListen{5};
}  // namespace

SessionFactory LinkSessionFactory(std::shared_ptr<LinkHub> hub) {
  return [hub](const Endpoint& receiver, SessionSink sink) { return MakeLinkSession(hub, receiver, std::move(sink)); };
}

BridgeApp::BridgeApp(BridgeOptions options, SessionFactory factory)
    : options_(std::move(options)),
      mirror_(io_, factory ? std::move(factory) : LinkSessionFactory(linkHub_)),
      hub_(mirror_),
      router_(mirror_, policy_),
      http_(io_, router_, hub_),
      osc_(io_, mirror_, policy_) {}

BridgeApp::~BridgeApp() { Shutdown(); }

bool BridgeApp::Start(std::string& error) {
  std::optional<std::string> token;
  if (!options_.tokenFile.empty()) {
    token = ReadTokenFile(options_.tokenFile, error);
    if (!token) return false;
  }
  // Assigned in place: the router holds a reference to policy_, so it sees the new rules before
  // either server listens.
  policy_ = AccessPolicy(std::move(token), options_.oscAllow);
  std::string why;
  if (!linkHub_->Open(options_.local.value_or(Ipv4{}), options_.port, &why)) {
    error =
        "cannot bind the link port " + Endpoint{options_.local.value_or(Ipv4{}), options_.port}.ToString() + ": " + why;
    return false;
  }
  if (!http_.Listen(options_.http, error)) return false;
  if (!osc_.Listen(options_.osc, error)) return false;
  for (const Endpoint& r : options_.receivers) mirror_.Add(r);
  mirror_.Start();
  if (options_.discover) Discover();
  return true;
}

void BridgeApp::Discover() {
  if (search_) search_->Stop();
  SearchCallbacks callbacks;
  // On the hub's receive thread: the mirror is the owner's.
  callbacks.onDevice = [this](const DeviceEntry& entry) {
    // Copies the entry, since the handler runs later on the io_context's thread.
    asio::post(io_, [this, entry] {
      Endpoint receiver{{}, options_.port};
      if (ParseIpv4(entry.address, receiver.address)) mirror_.Add(receiver);
    });
  };
  search_ = std::make_unique<DeviceSearch>(std::move(callbacks));
  std::string error;
  if (!search_->Start(linkHub_, &error)) std::fprintf(stderr, "km730s-bridge: discovery: %s\n", error.c_str());
  const bool again = options_.rediscoverSeconds > 0;
  // With rediscoverSeconds = 60 the next sweep starts after 60 s and replaces this one; with 0 the
  // timer only ends the search after 5 s.
  searchTimer_.expires_after(again ? std::chrono::seconds(options_.rediscoverSeconds) : kSearchListen);
  searchTimer_.async_wait([this, again](const boost::system::error_code& ec) {
    // Shutdown() cancels the timer, which lands here with an error and must not start another
    // sweep.
    if (ec) return;
    if (again) return Discover();
    search_->Stop();
  });
}

void BridgeApp::Run(bool signals) {
  if (signals) {
    signals_ = std::make_unique<asio::signal_set>(io_, SIGINT, SIGTERM);
    signals_->async_wait([this](const boost::system::error_code&, int) { Shutdown(); });
  }
  io_.run();
}

void BridgeApp::Stop() {
  asio::post(io_, [this] { Shutdown(); });
}

// The link hub closes after the mirror, whose default sessions run over it. io_.stop() comes last
// and makes Run() return without waiting for queued handlers.
void BridgeApp::Shutdown() {
  if (signals_) signals_->cancel();
  searchTimer_.cancel();
  if (search_) search_->Stop();
  http_.Close();
  osc_.Close();
  hub_.CloseAll();
  mirror_.Stop();
  linkHub_->Close();
  io_.stop();
}

}  // namespace km730s::bridge
