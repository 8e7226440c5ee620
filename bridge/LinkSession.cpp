// ReceiverSession over a Link with its own socket on the receiver's port.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>

#include "ReceiverSession.h"
#include "link/Commands.h"
#include "link/Link.h"

namespace km730s::bridge {
namespace {

using Clock = std::chrono::steady_clock;

class LinkSession : public ReceiverSession, private LinkListener {
 public:
  LinkSession(const SessionConfig& config, SessionSink sink)
      : config_(config), sink_(std::move(sink)), link_(*this), random_(std::random_device{}()) {}
  ~LinkSession() override { link_.Close(); }

  void Start() override {
    stopped_ = false;
    attempt_ = 0;
    Open();
  }

  void Stop() override {
    stopped_ = true;
    link_.Close();
  }

  void Send(CommandList commands) override { link_.Enqueue(std::move(commands)); }

  void Tick() override {
    if (stopped_) return;
    if (lost_.exchange(false)) {
      retryAt_ = Clock::now() + ReconnectDelay(attempt_++, std::uniform_real_distribution<double>(0, 1)(random_));
      waiting_ = true;
      Report(Presence::kOffline);
    }
    if (waiting_ && Clock::now() >= retryAt_) {
      waiting_ = false;
      Open();
    }
    if (!waiting_) link_.Tick();
  }

  void FillLinkState(LinkState& state) const override { link_.FillLinkState(state); }

 private:
  void Open() {
    link_.Open(config_.receiver.address, config_.local, config_.receiver.port);
    if (!everOnline_) Report(Presence::kConnecting);
  }

  void Report(Presence presence) {
    if (sink_.onPresence) sink_.onPresence(presence);
  }
  void Forward(LinkEvent event) {
    if (sink_.onEvent) sink_.onEvent(std::move(event));
  }
  void Lose() { lost_ = true; }

  // LinkListener, on the link's threads.
  void OnStatusReply(const StatusReply& reply, bool completedConnect) override {
    if (completedConnect) {
      everOnline_ = true;
      attempt_ = 0;
      Report(Presence::kOnline);
      // The status reply carries no name or model: the search's request to this address does.
      link_.Enqueue(LinkCommand{BuildDiscoveryRequest(config_.local, config_.receiver.port), false, kSequencePause});
    }
    Forward(link_event::Status{reply, completedConnect});
  }
  void OnPresetReply(const PresetReply& reply) override { Forward(link_event::Preset{reply}); }
  void OnLevelReport(const LevelReport& report, bool connected) override {
    Forward(link_event::Level{report, connected});
  }
  void OnStateNotice(const StateNotice& notice) override { Forward(link_event::Notice{notice}); }
  void OnAddressReply(const AddressReply& reply) override { Forward(link_event::Address{reply}); }
  void OnReportsResumed() override { Forward(link_event::ReportsResumed{}); }
  void OnReportSilence() override {
    Forward(link_event::ReportSilence{});
    Lose();
  }
  void OnConnectFailed() override {
    Forward(link_event::ConnectFailed{});
    Lose();
  }
  void OnAddressChanged() override { Forward(link_event::AddressChanged{}); }
  void OnAddressChangeTimedOut() override { Forward(link_event::AddressChangeTimedOut{}); }
  void OnBandAcknowledged(const std::string& message) override { Forward(link_event::BandAcknowledged{message}); }
  void OnBandAbandoned(const std::string& message) override { Forward(link_event::BandAbandoned{message}); }
  void OnLinkLost() override {
    Forward(link_event::LinkLost{});
    Lose();
  }
  void OnSocketError(const std::string& text) override {
    Forward(link_event::SocketError{text});
    Lose();
  }

  SessionConfig config_;
  SessionSink sink_;
  Link link_;
  std::atomic<bool> lost_{false};
  std::atomic<bool> everOnline_{false};
  std::atomic<int> attempt_{0};
  bool stopped_ = true;
  bool waiting_ = false;
  Clock::time_point retryAt_{};
  std::mt19937 random_;
};

}  // namespace

std::chrono::milliseconds ReconnectDelay(int attempt, double jitter01) {
  const long base = std::min<long>(30000, 1000L << std::clamp(attempt, 0, 5));
  return std::chrono::milliseconds(base - static_cast<long>(base * 0.2 * std::clamp(jitter01, 0.0, 1.0)));
}

std::unique_ptr<ReceiverSession> MakeLinkSession(const SessionConfig& config, SessionSink sink) {
  return std::make_unique<LinkSession>(config, std::move(sink));
}

}  // namespace km730s::bridge
