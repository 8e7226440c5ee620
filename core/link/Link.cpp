#include "link/Link.h"

#include <algorithm>

#include "link/Commands.h"
#include "link/Frame.h"

namespace km730s {
namespace {

// The receive buffer of the main link; a datagram that fills it is refused.
constexpr std::size_t kReceiveLimit = 1024;
constexpr std::size_t kShortestMessage = 6;
// The receive thread re-checks its stop flag at least this often.
constexpr int kReceivePollMs = 500;
constexpr std::chrono::milliseconds kStatusRequestPause{10};
constexpr long kReportSilenceSeconds = 5;
constexpr long kConnectRetrySeconds = 5;
constexpr int kConnectRequests = 4;
constexpr long kAddressChangeSeconds = 20;

}  // namespace

const Link::Dispatch Link::kDispatch[] = {
    {'Z', &Link::OnStatus}, {'Y', &Link::OnPreset}, {'K', &Link::OnLevel},
    {'N', &Link::OnNotice}, {'E', &Link::OnAck},    {'L', &Link::OnAddress},
};

Link::Link(LinkListener& listener, ClockFunction clock, LinkTuning tuning)
    : listener_(listener), clock_(std::move(clock)), tuning_(tuning) {
  if (!clock_) clock_ = [] { return SteadyClock::now(); };
}

Link::~Link() { StopThreads(); }

SteadyClock::time_point Link::Now() const { return clock_(); }

long Link::WholeSeconds(SteadyClock::time_point from, SteadyClock::time_point to) const {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
}

bool Link::Open(const Ipv4& receiverAddress, const Ipv4& bindAddress, uint16_t port) {
  StopThreads();
  std::string error;
  const bool bound = socket_.Open(bindAddress, port, &error);
  {
    std::lock_guard lock(mutex_);
    receiverEndpoint_ = Endpoint{receiverAddress, port};
    bindAddress_ = bindAddress;
    queue_.clear();
    stopSender_ = false;
    running_ = bound;
    connected_ = false;
    ackPending_ = false;
    indicatorLit_ = false;
    connectRetries_ = 0;
    connectPending_ = true;
    lastStatusRequest_ = Now();
    lastStatusRequestStamp_ = SystemTimeStamp::Now();
  }
  stopReceiver_ = false;
  sender_ = std::thread(&Link::SenderLoop, this);
  if (bound) receiver_ = std::thread(&Link::ReceiveLoop, this);
  Enqueue(StatusRequestCommand(kStatusRequestPause));
  if (!bound) listener_.OnSocketError(kTextWinsockError);
  return bound;
}

void Link::Enqueue(LinkCommand command) { Push(CommandList{std::move(command)}, {}); }

void Link::Enqueue(CommandList commands) { Push(std::move(commands), {}); }

void Link::Push(CommandList commands, std::function<void()> then) {
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const bool last = i + 1 == commands.size();
      queue_.push_back(QueueItem{std::move(commands[i]), last ? then : std::function<void()>{}});
    }
  }
  queueChanged_.notify_all();
}

void Link::Tick() { Tick(Now()); }

void Link::Tick(SteadyClock::time_point now) {
  bool addressTimedOut = false, addressChanged = false, silence = false, connectFailed = false, retry = false;
  {
    std::lock_guard lock(mutex_);
    if (addressChangePending_) {
      if (WholeSeconds(addressChange_, now) > kAddressChangeSeconds && !addressChangeConfirmed_) {
        addressChangePending_ = addressChangeConfirmed_ = false;
        addressTimedOut = true;
      }
      if (addressChangePending_ && addressChangeConfirmed_) {
        addressChangePending_ = addressChangeConfirmed_ = connected_ = indicatorLit_ = false;
        addressChanged = true;
      }
    }
    if (connected_ && WholeSeconds(lastReport_, now) >= kReportSilenceSeconds) {
      silence = indicatorLit_;
      indicatorLit_ = false;
      lastReport_ = now;
      lastReportStamp_ = SystemTimeStamp::Now();
    }
    if (connectPending_ && WholeSeconds(lastStatusRequest_, now) >= kConnectRetrySeconds) {
      if (++connectRetries_ >= kConnectRequests) {
        connectPending_ = indicatorLit_ = false;
        connectFailed = true;
      } else {
        retry = true;
        lastStatusRequest_ = now;
        lastStatusRequestStamp_ = SystemTimeStamp::Now();
      }
    }
  }
  if (addressTimedOut) listener_.OnAddressChangeTimedOut();
  if (addressChanged) listener_.OnAddressChanged();
  if (silence) listener_.OnReportSilence();
  if (connectFailed) listener_.OnConnectFailed();
  if (retry) Enqueue(StatusRequestCommand(kStatusRequestPause));
}

ApplyAddressResult Link::ApplyAddress(const Ipv4& newAddress, std::string_view name, std::string_view model) {
  uint16_t port = 0;
  {
    std::lock_guard lock(mutex_);
    if (addressChangePending_) return ApplyAddressResult::kAlreadySetting;
    if (!connected_) return ApplyAddressResult::kNotConnected;
    addressChangePending_ = true;
    addressChangeConfirmed_ = false;
    addressChange_ = Now();
    addressChangeStamp_ = SystemTimeStamp::Now();
    port = receiverEndpoint_.port;
  }
  Enqueue(LinkCommand{BuildAddressChange(kDeviceAddress, AddressDotted3(newAddress), port, name, model), false,
                      kStatusRequestPause});
  return ApplyAddressResult::kSent;
}

void Link::Disconnect() {
  bool wasConnected = false;
  {
    std::lock_guard lock(mutex_);
    wasConnected = connected_;
    connected_ = indicatorLit_ = false;
  }
  LinkCommand off{BuildReportSwitch(kDeviceAddress, false), false, tuning_.closePause};
  // The receive side stops once the report switch is out, so late reports find the port closed.
  Push(CommandList{std::move(off)},
       wasConnected ? std::function<void()>([this] { StopReceiving(); }) : std::function<void()>{});
}

void Link::Close() {
  bool wasConnected = false;
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    wasConnected = connected_;
  }
  if (wasConnected) {
    Enqueue(LinkCommand{BuildReportSwitch(kDeviceAddress, false), false, tuning_.closePause});
    WaitUntilSent(tuning_.closePause + tuning_.resendInterval * (tuning_.maxBandCopies + 1));
  }
  StopThreads();
  std::lock_guard lock(mutex_);
  connected_ = connectPending_ = indicatorLit_ = false;
}

bool Link::WaitUntilSent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return queueChanged_.wait_for(lock, timeout, [&] { return (queue_.empty() && !sending_) || stopSender_; });
}

bool Link::IsConnected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

LinkBookkeeping Link::Bookkeeping() const {
  std::lock_guard lock(mutex_);
  LinkBookkeeping b;
  b.running = running_;
  b.connected = connected_;
  b.connectPending = connectPending_;
  b.ackPending = ackPending_;
  b.addressChangePending = addressChangePending_;
  b.addressChangeConfirmed = addressChangeConfirmed_;
  b.indicatorLit = indicatorLit_;
  b.connectRetries = connectRetries_;
  b.lastStatusRequestTime = lastStatusRequestStamp_;
  b.lastReportTime = lastReportStamp_;
  b.addressChangeTime = addressChangeStamp_;
  return b;
}

void Link::FillLinkState(LinkState& state) const {
  const LinkBookkeeping b = Bookkeeping();
  state.connected = b.connected;
  state.connectPending = b.connectPending;
  state.ackPending = b.ackPending;
  state.addressChangePending = b.addressChangePending;
  state.addressChangeConfirmed = b.addressChangeConfirmed;
  state.connectRetries = b.connectRetries;
  state.lastStatusRequestTime = b.lastStatusRequestTime;
  state.lastReportTime = b.lastReportTime;
  state.addressChangeTime = b.addressChangeTime;
}

Endpoint Link::Receiver() const {
  std::lock_guard lock(mutex_);
  return receiverEndpoint_;
}


// --- receive side ---------------------------------------------------------

void Link::ReceiveLoop() {
  while (!stopReceiver_) {
    const std::optional<Datagram> datagram = socket_.Receive(kReceivePollMs, kReceiveLimit);
    if (datagram) HandleDatagram(*datagram);
  }
}

void Link::HandleDatagram(const Datagram& datagram) {
  if (datagram.size >= kReceiveLimit) return;
  {
    std::lock_guard lock(mutex_);
    // Only the receiver may change the panel's state.
    if (datagram.from != receiverEndpoint_) return;
  }
  std::string_view text(datagram.data);
  text = text.substr(0, text.find('\0'));
  if (text.size() < kShortestMessage) return;
  for (const Dispatch& entry : kDispatch) {
    if (entry.letter == text[1]) {
      (this->*entry.handler)(text);
      return;
    }
  }
}

void Link::OnStatus(std::string_view text) {
  const std::optional<StatusReply> reply = ParseStatusReply(text);
  if (!reply) return;
  bool completes = false, resumed = false;
  {
    std::lock_guard lock(mutex_);
    completes = connectPending_;
    if (completes) {
      connected_ = true;
      connectPending_ = false;
      // Report silence is measured from the connect on.
      lastReport_ = Now();
      lastReportStamp_ = SystemTimeStamp::Now();
    } else {
      resumed = connected_ && !indicatorLit_;
      indicatorLit_ = connected_;
    }
  }
  // Queued on the sender, so this thread goes on reading the replies.
  if (completes) Enqueue(ReadBackSequence());
  listener_.OnStatusReply(*reply, completes);
  if (resumed) listener_.OnReportsResumed();
}

void Link::OnPreset(std::string_view text) {
  if (const std::optional<PresetReply> reply = ParsePresetReply(text)) listener_.OnPresetReply(*reply);
}

void Link::OnLevel(std::string_view text) {
  const std::optional<LevelReport> report = ParseLevelReport(text);
  if (!report) return;
  bool connected = false, resumed = false;
  {
    std::lock_guard lock(mutex_);
    connected = connected_;
    if (connected) {
      lastReport_ = Now();
      lastReportStamp_ = SystemTimeStamp::Now();
      resumed = !indicatorLit_;
      indicatorLit_ = true;
    }
  }
  if (resumed) listener_.OnReportsResumed();
  listener_.OnLevelReport(*report, connected);
}

void Link::OnNotice(std::string_view text) {
  if (const std::optional<StateNotice> notice = ParseStateNotice(text)) listener_.OnStateNotice(*notice);
}

void Link::OnAck(std::string_view) {
  {
    std::lock_guard lock(mutex_);
    ackPending_ = false;
  }
  ackChanged_.notify_all();
}

void Link::OnAddress(std::string_view text) {
  const std::optional<AddressReply> reply = ParseAddressReply(text);
  if (!reply) return;
  {
    std::lock_guard lock(mutex_);
    addressChangeConfirmed_ = true;
  }
  listener_.OnAddressReply(*reply);
}

// --- send side --------------------------------------------------------------

void Link::SenderLoop() {
  for (;;) {
    QueueItem item;
    {
      std::unique_lock lock(mutex_);
      queueChanged_.wait(lock, [&] { return stopSender_ || !queue_.empty(); });
      if (stopSender_) break;
      item = std::move(queue_.front());
      queue_.pop_front();
      sending_ = true;
    }
    SendOne(item.command);
    if (item.then) item.then();
    {
      std::lock_guard lock(mutex_);
      sending_ = false;
    }
    queueChanged_.notify_all();
  }
  std::lock_guard lock(mutex_);
  sending_ = false;
}

void Link::SendOne(const LinkCommand& command) {
  if (!command.needsAck) {
    socket_.SendTo(Receiver(), command.text);
  } else if (WaitForAck(command)) {
    listener_.OnBandAcknowledged(command.text);
  } else {
    std::unique_lock lock(mutex_);
    if (stopSender_) return;
    lock.unlock();
    LoseLink(command.text);
    return;
  }
  PauseFor(command.pauseAfter);
}

bool Link::WaitForAck(const LinkCommand& command) {
  const Endpoint to = Receiver();
  std::unique_lock lock(mutex_);
  ackPending_ = true;
  for (int copy = 0; copy < tuning_.maxBandCopies && ackPending_ && !stopSender_; ++copy) {
    lock.unlock();
    socket_.SendTo(to, command.text);
    lock.lock();
    ackChanged_.wait_for(lock, tuning_.resendInterval, [&] { return !ackPending_ || stopSender_; });
  }
  const bool acknowledged = !ackPending_;
  ackPending_ = false;
  return acknowledged && !stopSender_;
}

void Link::PauseFor(std::chrono::milliseconds pause) {
  if (pause.count() <= 0) return;
  std::unique_lock lock(mutex_);
  queueChanged_.wait_for(lock, pause, [&] { return stopSender_; });
}

void Link::DropQueueLocked() {
  // Control actions (the stop after a disconnect) still run.
  std::erase_if(queue_, [](const QueueItem& item) { return !item.then; });
}

void Link::LoseLink(const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    connected_ = indicatorLit_ = false;
    DropQueueLocked();
  }
  listener_.OnBandAbandoned(message);
  listener_.OnLinkLost();
}

LinkCommand Link::StatusRequestCommand(std::chrono::milliseconds pauseAfter) const {
  Ipv4 local{};
  if (!GetLocalAddress(local)) {
    std::lock_guard lock(mutex_);
    local = bindAddress_;
  }
  return LinkCommand{BuildStatusRequest(local, Receiver().port), false, pauseAfter};
}

CommandList Link::ReadBackSequence() const {
  CommandList list;
  for (int channel = 1; channel <= kChannels; ++channel) {
    for (int preset = 1; preset <= kSlots; ++preset)
      list.push_back({BuildPresetRequest(kDeviceAddress, channel, preset), false, kReadBackPause});
  }
  list.push_back({BuildReportSwitch(kDeviceAddress, true), false, kReadBackPause});
  list.push_back(StatusRequestCommand(kStatusRequestPause));
  return list;
}

void Link::StopReceiving() {
  stopReceiver_ = true;
  socket_.Interrupt();
  if (receiver_.joinable()) receiver_.join();
  socket_.Close();
  std::lock_guard lock(mutex_);
  running_ = false;
}

void Link::StopThreads() {
  {
    std::lock_guard lock(mutex_);
    stopSender_ = true;
  }
  queueChanged_.notify_all();
  ackChanged_.notify_all();
  if (sender_.joinable()) sender_.join();
  StopReceiving();
}

}  // namespace km730s
