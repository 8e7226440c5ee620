#pragma once
// OSC over UDP: control messages addressed to one receiver or, through an OSC
// pattern, to several, and a subscription that sends levels and online states
// back. liblo decodes and encodes; the socket is Asio's, on the owner thread.
#include <array>
#include <boost/asio/ip/udp.hpp>
#include <string>
#include <vector>

#include "AccessPolicy.h"
#include "BridgeOptions.h"
#include "ReceiverMirror.h"

namespace km730s::bridge {

constexpr std::chrono::seconds kSubscriptionLength{60};
constexpr std::size_t kMaxSubscribers = 64;

class OscServer : public MirrorListener {
 public:
  OscServer(boost::asio::io_context& io, ReceiverMirror& mirror, const AccessPolicy& policy);
  ~OscServer() override;

  bool Listen(const ListenAddress& where, std::string& error);
  void Close();
  uint16_t Port() const { return port_; }
  std::size_t SubscriberCount() const { return subscribers_.size(); }
  // Messages taken and refused so far (refused: bad form, sender not allowed, wrong token).
  std::size_t Refused() const { return refused_; }

  void OnLevel(const ReceiverRecord& r) override;
  void OnSummary(const ReceiverRecord&, const Json&) override {}
  void OnPresence(const ReceiverRecord& r) override;

  // Decodes one datagram and acts on it (public for the tests' sake).
  void HandleDatagram(const void* data, std::size_t size, const boost::asio::ip::udp::endpoint& from);

 private:
  struct Subscriber {
    boost::asio::ip::udp::endpoint to;
    Clock::time_point until;
  };

  void Receive();
  void Subscribe(const boost::asio::ip::udp::endpoint& to);
  void SendInt(const std::string& path, int value);

  ReceiverMirror& mirror_;
  const AccessPolicy& policy_;
  boost::asio::ip::udp::socket socket_;
  std::array<char, 4096> buffer_{};
  boost::asio::ip::udp::endpoint sender_;
  std::vector<Subscriber> subscribers_;
  uint16_t port_ = 0;
  std::size_t refused_ = 0;
};

}  // namespace km730s::bridge
