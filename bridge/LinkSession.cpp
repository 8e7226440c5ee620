// ReceiverSession over a Link on the bridge's shared hub.
#include "ReceiverSession.h"
#include "link/Commands.h"
#include "link/Link.h"

namespace km730s::bridge {
namespace {

// Passes every callback on as a LinkEvent.
class LinkSession : public ReceiverSession, private LinkListener {
 public:
  // link_ gets this object as its listener before the constructor ends; it is the last member, so
  // hub_ and sink_ are ready by then.
  LinkSession(std::shared_ptr<LinkHub> hub, const Endpoint& receiver, SessionSink sink)
      : hub_(std::move(hub)), receiver_(receiver), sink_(std::move(sink)), link_(*this) {
    link_.SetAutoReconnect(true);
  }
  // Closes the link while the overrides and sink_ still exist; after this body the listener calls
  // would no longer reach them.
  ~LinkSession() override { link_.Close(); }

  void Start() override { link_.Open(hub_, receiver_); }
  void Stop() override { link_.Close(); }
  void Send(CommandList commands) override { link_.Enqueue(std::move(commands)); }
  void Tick() override { link_.Tick(); }
  void FillLinkState(LinkState& state) const override { link_.FillLinkState(state); }

 private:
  // Runs on whichever thread raised the callback, with no hand-over here, so onEvent has to switch
  // threads itself if it needs to. An empty onEvent drops the event.
  void Forward(LinkEvent event) {
    if (sink_.onEvent) sink_.onEvent(std::move(event));
  }

  // LinkListener, on the link's and the hub's threads.
  void OnStatusReply(const StatusReply& reply, bool completedConnect) override {
    // Each completed connect asks again, a reconnect included; ordinary status replies do not.
    if (completedConnect) {
      // The status reply carries no name or model: the search's own request to
      // this address does, and the hub hands its reply to this session.
      link_.Enqueue(LinkCommand{BuildDiscoveryRequest(hub_->BindAddress(), hub_->Port()), false, kSequencePause});
    }
    // The flag travels with the reply, so the sink can tell the reply that completed a connect
    // from a later one.
    Forward(link_event::Status{reply, completedConnect});
  }
  void OnPresetReply(const PresetReply& reply) override { Forward(link_event::Preset{reply}); }
  // `connected` is passed on unfiltered: a report that comes with false still reaches the sink.
  void OnLevelReport(const LevelReport& report, bool connected) override {
    Forward(link_event::Level{report, connected});
  }
  void OnStateNotice(const StateNotice& notice) override { Forward(link_event::Notice{notice}); }
  void OnAddressReply(const AddressReply& reply) override { Forward(link_event::Address{reply}); }
  void OnReportsResumed() override { Forward(link_event::ReportsResumed{}); }
  void OnReportSilence() override { Forward(link_event::ReportSilence{}); }
  void OnConnectFailed() override { Forward(link_event::ConnectFailed{}); }
  void OnAddressChanged() override { Forward(link_event::AddressChanged{}); }
  void OnAddressChangeTimedOut() override { Forward(link_event::AddressChangeTimedOut{}); }
  void OnBandAcknowledged(const std::string& message) override { Forward(link_event::BandAcknowledged{message}); }
  void OnBandAbandoned(const std::string& message) override { Forward(link_event::BandAbandoned{message}); }
  void OnLinkLost() override { Forward(link_event::LinkLost{}); }
  void OnSocketError(const std::string& text) override { Forward(link_event::SocketError{text}); }
  void OnSessionState(const SessionStatus& status) override { Forward(link_event::Session{status}); }
  void OnPresetsMissing(const std::vector<PresetId>& missing) override { Forward(link_event::PresetsMissing{missing}); }

  std::shared_ptr<LinkHub> hub_;
  Endpoint receiver_;
  SessionSink sink_;
  // Declared last so that it is destroyed first, before the sink and the hub pointer its callbacks
  // use.
  Link link_;
};

}  // namespace

// Only builds the session; the link is opened by Start().
std::unique_ptr<ReceiverSession> MakeLinkSession(std::shared_ptr<LinkHub> hub, const Endpoint& receiver,
                                                 SessionSink sink) {
  return std::make_unique<LinkSession>(std::move(hub), receiver, std::move(sink));
}

}  // namespace km730s::bridge
