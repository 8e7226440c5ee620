/*
 * Keeps one session with a receiver over a LinkHub. Commands go through queue_ to a single sender
 * thread, which sends them in order with pauses or waits for acknowledgement. The hub hands
 * received datagrams to HandleDatagram, which picks a handler by letter, and repeated calls to
 * Tick drive timeouts and reconnects. These paths share their state under mutex_: methods ending
 * in Locked expect it to be held, and listener callbacks run after it is released. Open starts a
 * session; Close or the destructor joins the sender and leaves the hub.
 */
#include "link/Link.h"

#include <algorithm>

#include "link/Commands.h"
#include "link/Frame.h"

namespace km730s {
namespace {

// The receive buffer of the main link; a datagram that fills it is refused.
constexpr std::size_t kReceiveLimit = LinkHub::kReceiveLimit;
constexpr std::size_t kShortestMessage = 6;
constexpr std::chrono::milliseconds kStatusRequestPause{10};
constexpr long kReportSilenceSeconds = 5;
constexpr long kConnectRetrySeconds = 5;
constexpr int kConnectRequests = 4;
constexpr long kAddressChangeSeconds = 20;

}  // namespace

// Keyed by the character after "%". A message whose letter is not listed here is dropped silently.
const Link::Dispatch Link::kDispatch[] = {
    {'Z', &Link::OnStatus}, {'Y', &Link::OnPreset}, {'K', &Link::OnLevel},
    {'N', &Link::OnNotice}, {'E', &Link::OnAck},    {'L', &Link::OnAddress},
};

Link::Link(LinkListener& listener, ClockFunction clock, LinkTuning tuning)
    : listener_(listener), clock_(std::move(clock)), tuning_(tuning) {
  // Tick's timeouts follow this clock, while the sender's pauses and acknowledgement waits use
  // real time.
  if (!clock_) clock_ = [] { return SteadyClock::now(); };
}

Link::~Link() { StopThreads(); }

SteadyClock::time_point Link::Now() const { return clock_(); }

long Link::WholeSeconds(SteadyClock::time_point from, SteadyClock::time_point to) const {
  // Truncates to whole seconds, so 5.9 s counts as 5. A ">=" limit is met on the second, a ">"
  // limit one second later.
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
}

bool Link::Open(const Ipv4& receiverAddress, const Ipv4& bindAddress, uint16_t port) {
  // The old sender must be joined before Start assigns a new thread, since assigning to a running
  // std::thread terminates the program. It also reads hub_ without the lock, which Start replaces.
  StopThreads();
  return Start(std::make_shared<LinkHub>(), true, Endpoint{receiverAddress, port}, bindAddress, port);
}

bool Link::Open(std::shared_ptr<LinkHub> hub, const Endpoint& receiver) {
  StopThreads();
  const Ipv4 bind = hub ? hub->BindAddress() : Ipv4{};
  const uint16_t port = hub ? hub->Port() : receiver.port;
  return Start(std::move(hub), false, receiver, bind, port);
}

// Resets the session, attaches to the hub and starts the sender. A false return still leaves a
// session behind: the sender runs and connectPending_ stays set, so Tick goes on to retry or to
// report the failed connect.
bool Link::Start(std::shared_ptr<LinkHub> hub, bool privateHub, const Endpoint& receiver, const Ipv4& bindAddress,
                 uint16_t replyPort) {
  {
    std::lock_guard lock(mutex_);
    hub_ = std::move(hub);
    privateHub_ = privateHub;
    receiverEndpoint_ = receiver;
    bindAddress_ = bindAddress;
    replyPort_ = replyPort;
    queue_.clear();
    stopSender_ = false;
    running_ = false;
    connected_ = false;
    ackPending_ = false;
    indicatorLit_ = false;
    connectRetries_ = 0;
    connectPending_ = true;
    lastStatusRequest_ = Now();
    lastStatusRequestStamp_ = SystemTimeStamp::Now();
    sessionEnded_ = reconnecting_ = false;
    nextAttempt_.reset();
    offlineSince_.reset();
    backoff_.Reset();
    SetStateLocked(SessionState::kConnecting);
  }
  std::string error;
  const bool attached = Attach(error);
  sender_ = std::thread(&Link::SenderLoop, this);
  Enqueue(StatusRequestCommand(kStatusRequestPause));
  if (!attached) listener_.OnSocketError(error);
  ReportState();
  return attached;
}

// Copies what it needs and then works on the hub without mutex_, because the callback it registers
// takes that mutex itself. Called again by reconnect attempts, it returns at once while the
// registration stands.
bool Link::Attach(std::string& error) {
  std::shared_ptr<LinkHub> hub;
  bool privateHub = false;
  Endpoint receiver;
  Ipv4 bindAddress{};
  uint16_t port = 0;
  {
    std::lock_guard lock(mutex_);
    if (running_) return true;
    hub = hub_;
    privateHub = privateHub_;
    receiver = receiverEndpoint_;
    bindAddress = bindAddress_;
    port = replyPort_;
  }
  // Only a private hub is opened here; a shared one has to be opened by its owner beforehand.
  if (hub && privateHub && !hub->IsOpen() && !hub->Open(bindAddress, port)) {
    error = kTextWinsockError;
    return false;
  }
  if (!hub || !hub->IsOpen()) {
    error = std::string(kTextWinsockError) + " (the link socket is not open)";
    return false;
  }
  // The callback holds a bare this, so StopReceiving has to unregister it before the object goes
  // away.
  if (!hub->Register(receiver, [this](const Datagram& d) { HandleDatagram(d); })) {
    error = std::string(kTextWinsockError) + " (another session serves " + receiver.ToString() + ")";
    return false;
  }
  std::lock_guard lock(mutex_);
  // Set after Register succeeded, because StopReceiving uses this flag to decide whether there is
  // something to unregister.
  running_ = true;
  return true;
}

void Link::Enqueue(LinkCommand command) { Push(CommandList{std::move(command)}, {}); }

void Link::Enqueue(CommandList commands) { Push(std::move(commands), {}); }

// Appends the commands under one lock, so other callers cannot get in between them. The action
// goes with the last command and runs on the sender thread after it; with an empty list the action
// is dropped.
void Link::Push(CommandList commands, std::function<void()> then) {
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const bool last = i + 1 == commands.size();
      queue_.push_back(QueueItem{std::move(commands[i]), last ? then : std::function<void()>{}});
    }
  }
  // The sender, WaitUntilSent and PauseFor wait on this same condition, so waking just one could
  // reach the wrong waiter.
  queueChanged_.notify_all();
}

void Link::Tick() { Tick(Now()); }

// Decides under the lock and records the outcome in flags, then calls the listener and the hub
// without it. Attach, Enqueue and ReportState lock mutex_ themselves and would block if called
// inside.
void Link::Tick(SteadyClock::time_point now) {
  bool addressTimedOut = false, addressChanged = false, silence = false, connectFailed = false, retry = false;
  bool attempt = false;
  {
    std::lock_guard lock(mutex_);
    if (addressChangePending_) {
      // The limit is passed at 21 whole seconds. A confirmation that arrived by then wins over the
      // timeout, even if no Tick has seen it yet.
      if (WholeSeconds(addressChange_, now) > kAddressChangeSeconds && !addressChangeConfirmed_) {
        addressChangePending_ = addressChangeConfirmed_ = false;
        addressTimedOut = true;
      }
      if (addressChangePending_ && addressChangeConfirmed_) {
        addressChangePending_ = addressChangeConfirmed_ = connected_ = indicatorLit_ = false;
        addressChanged = true;
        // The owner reconnects to the new address; this one is not tried again.
        SetStateLocked(SessionState::kOffline);
      }
    }
    if (connected_ && WholeSeconds(lastReport_, now) >= kReportSilenceSeconds) {
      // Silence is reported once, on the change from lit to dark. Moving lastReport_ on makes the
      // next check wait another 5 s.
      silence = indicatorLit_;
      indicatorLit_ = false;
      lastReport_ = now;
      lastReportStamp_ = SystemTimeStamp::Now();
      // A receiver that rebooted stays silent until it is asked again.
      if (autoReconnect_ && state_ == SessionState::kOnline) GoOfflineLocked(now);
    }
    if (connectPending_ && WholeSeconds(lastStatusRequest_, now) >= kConnectRetrySeconds) {
      // The first request went out in Start. Ticks at 5, 10 and 15 s count to 1, 2 and 3 and ask
      // again; the one at 20 s reaches 4 and gives up.
      if (++connectRetries_ >= kConnectRequests) {
        connectPending_ = indicatorLit_ = false;
        // A failed attempt only moves the countdown on: no dialog in between.
        connectFailed = !reconnecting_;
        // Clears reconnecting_, so connectFailed has to be worked out before this call.
        GoOfflineLocked(now);
      } else {
        retry = true;
        lastStatusRequest_ = now;
        lastStatusRequestStamp_ = SystemTimeStamp::Now();
      }
    }
    if (nextAttempt_ && now >= *nextAttempt_ && !sessionEnded_) {
      StartAttemptLocked(now);
      attempt = true;
    }
  }
  if (addressTimedOut) listener_.OnAddressChangeTimedOut();
  if (addressChanged) listener_.OnAddressChanged();
  if (silence) listener_.OnReportSilence();
  if (connectFailed) listener_.OnConnectFailed();
  if (attempt) {
    std::string error;  // a port still taken is tried again with the next attempt
    Attach(error);
  }
  if (retry || attempt) Enqueue(StatusRequestCommand(kStatusRequestPause));
  ReportState();
}

void Link::SetAutoReconnect(bool on) {
  {
    std::lock_guard lock(mutex_);
    autoReconnect_ = on;
    if (!on && nextAttempt_) {
      nextAttempt_.reset();
      // The state itself is unchanged, but the countdown is part of the reported status, so
      // listeners need an update.
      stateChanged_ = true;
    }
    // Switched on while the receiver is lost: start the countdown now.
    const bool lost = state_ == SessionState::kOffline && !connectPending_;
    if (on && lost && hub_ && !sessionEnded_ && !nextAttempt_) {
      nextAttempt_ = Now() + backoff_.NextDelay();
      stateChanged_ = true;
    }
  }
  ReportState();
}

void Link::SetReconnectBackoff(ReconnectBackoff backoff) {
  std::lock_guard lock(mutex_);
  backoff_ = std::move(backoff);
}

SessionStatus Link::Session() const {
  std::lock_guard lock(mutex_);
  return StatusLocked(Now());
}

SessionStatus Link::StatusLocked(SteadyClock::time_point now) const {
  SessionStatus status;
  status.state = state_;
  status.offlineSince = offlineSince_;
  if (nextAttempt_) {
    // An attempt that is due but not yet picked up by Tick shows as 0, not as a negative time.
    status.nextAttemptIn = std::max(std::chrono::milliseconds{0},
                                    std::chrono::duration_cast<std::chrono::milliseconds>(*nextAttempt_ - now));
  }
  return status;
}

void Link::SetStateLocked(SessionState state) {
  if (state == state_) return;
  state_ = state;
  stateChanged_ = true;
}

void Link::GoOfflineLocked(SteadyClock::time_point now) {
  // Keeps the time of the first loss through failed attempts; it is cleared when the session is
  // online again.
  if (!offlineSince_) offlineSince_ = std::chrono::system_clock::now();
  reconnecting_ = false;
  SetStateLocked(SessionState::kOffline);
  // Lost again before the attempt (a command abandoned meanwhile): the countdown stands.
  if (autoReconnect_ && !sessionEnded_ && !nextAttempt_) {
    nextAttempt_ = now + backoff_.NextDelay();
    stateChanged_ = true;
  }
}

// Moves from countdown to attempt. With connectRetries_ at 3, the first 5 s timeout in Tick counts
// to 4 and ends it. The caller must queue the status request afterwards, as this runs under the
// lock.
void Link::StartAttemptLocked(SteadyClock::time_point now) {
  nextAttempt_.reset();
  reconnecting_ = true;
  connected_ = indicatorLit_ = false;
  connectPending_ = true;
  // One status request: its silence ends the attempt after the usual 5 s.
  connectRetries_ = kConnectRequests - 1;
  lastStatusRequest_ = now;
  lastStatusRequestStamp_ = SystemTimeStamp::Now();
  SetStateLocked(SessionState::kConnecting);
}

void Link::ReportState() {
  SessionStatus status;
  {
    std::lock_guard lock(mutex_);
    if (!stateChanged_) return;
    // Testing and clearing under one lock keeps two threads from reporting the same change.
    // Changes made in quick succession merge into one report with the latest status.
    stateChanged_ = false;
    status = StatusLocked(Now());
  }
  listener_.OnSessionState(status);
}

void Link::SetObserver(DatagramObserver observer) { observer_.Set(std::move(observer)); }

std::shared_ptr<LinkHub> Link::Hub() const {
  std::lock_guard lock(mutex_);
  return hub_;
}

// Starts an address change, one at a time. The check and the flag share one lock, so two callers
// cannot both pass. OnAddress records the confirmation on the receive side, and Tick later reports
// success or timeout.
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

// Returns without waiting. Commands already queued are sent first, then the report switch, and
// after closePause the sender runs StopReceiving. connected_ is read before it is cleared, because
// an unconnected link queues no such stop.
void Link::Disconnect() {
  bool wasConnected = false;
  {
    std::lock_guard lock(mutex_);
    wasConnected = connected_;
    connected_ = indicatorLit_ = false;
    EndSessionLocked();
  }
  ReportState();
  LinkCommand off{BuildReportSwitch(kDeviceAddress, false), false, tuning_.closePause};
  // The receive side stops once the report switch is out, so late reports find the port closed.
  Push(CommandList{std::move(off)},
       wasConnected ? std::function<void()>([this] { StopReceiving(); }) : std::function<void()>{});
}

void Link::Close() {
  bool wasConnected = false;
  {
    std::lock_guard lock(mutex_);
    // Drops waiting commands and their actions, so the report switch is next in line.
    queue_.clear();
    wasConnected = connected_;
    EndSessionLocked();  // no attempt and no asking again from here on
  }
  if (wasConnected) {
    Enqueue(LinkCommand{BuildReportSwitch(kDeviceAddress, false), false, tuning_.closePause});
    // The limit leaves room for a command that is still waiting for its acknowledgement through
    // its full number of copies, plus the pause after the switch.
    WaitUntilSent(tuning_.closePause + tuning_.resendInterval * (tuning_.maxBandCopies + 1));
  }
  StopThreads();
  {
    std::lock_guard lock(mutex_);
    connected_ = connectPending_ = indicatorLit_ = false;
  }
  ReportState();
}

void Link::EndSessionLocked() {
  // Set before GoOfflineLocked, which would otherwise schedule a new attempt when reconnecting is
  // on.
  sessionEnded_ = true;
  nextAttempt_.reset();
  if (hub_) GoOfflineLocked(Now());
}

bool Link::WaitUntilSent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, because the sender removes a command before sending it; sending_
  // covers that gap. A stop also counts as done, so true does not prove that everything was sent.
  return queueChanged_.wait_for(lock, timeout, [&] { return (queue_.empty() && !sending_) || stopSender_; });
}

bool Link::IsConnected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

LinkBookkeeping Link::Bookkeeping() const {
  // One lock for the whole copy, so the fields belong to the same moment.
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

void Link::HandleDatagram(const Datagram& datagram) {
  {
    std::lock_guard lock(mutex_);
    // Only the receiver may change the panel's state (the hub routes by sender already).
    if (datagram.from != receiverEndpoint_) return;
  }
  // Comes before the size checks, so observers also see datagrams that are then ignored.
  observer_.Notify(DatagramDirection::kReceived, datagram.from, datagram.data);
  if (datagram.size >= kReceiveLimit) return;
  std::string_view text(datagram.data);
  text = text.substr(0, text.find('\0'));
  // Also guarantees that text[1] exists for the lookup below.
  if (text.size() < kShortestMessage) return;
  for (const Dispatch& entry : kDispatch) {
    if (entry.letter == text[1]) {
      (this->*entry.handler)(text);
      return;
    }
  }
}

// The first valid status reply while connectPending_ is set completes the connect and queues the
// read-back; later ones only light the indicator and mark the status as seen.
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
      reconnecting_ = false;
      nextAttempt_.reset();
      offlineSince_.reset();
      backoff_.Reset();
      SetStateLocked(SessionState::kOnline);
      // Forgets what an earlier connection delivered, so AskAgain judges by the replies to this
      // read-back.
      presetSeen_.reset();
      statusSeen_ = reportSeen_ = false;
    } else {
      // True just on the change from dark to lit, so a steady flow of replies does not repeat the
      // callback.
      resumed = connected_ && !indicatorLit_;
      indicatorLit_ = connected_;
      statusSeen_ = true;
    }
  }
  // Queued on the sender, so this thread goes on reading the replies.
  if (completes) Push(ReadBackSequence(), [this] { AskAgain(1); });
  listener_.OnStatusReply(*reply, completes);
  if (resumed) listener_.OnReportsResumed();
  ReportState();
}

void Link::OnPreset(std::string_view text) {
  const std::optional<PresetReply> reply = ParsePresetReply(text);
  if (!reply) return;
  {
    std::lock_guard lock(mutex_);
    // Channel and slot count from 0 here; AskAgain tests the bit with the same formula.
    presetSeen_.set(static_cast<std::size_t>(reply->channel * kSlots + reply->slot));
  }
  listener_.OnPresetReply(*reply);
}

// Level reports are the sign of life that Tick's silence check watches. The listener receives them
// unconnected too, with the flag telling it so.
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
      reportSeen_ = true;
      // Silence that ended before the attempt: the receiver is back by itself.
      if (state_ == SessionState::kOffline && nextAttempt_) {
        nextAttempt_.reset();
        offlineSince_.reset();
        backoff_.Reset();
        SetStateLocked(SessionState::kOnline);
      }
    }
  }
  if (resumed) listener_.OnReportsResumed();
  listener_.OnLevelReport(*report, connected);
  ReportState();
}

void Link::OnNotice(std::string_view text) {
  if (const std::optional<StateNotice> notice = ParseStateNotice(text)) listener_.OnStateNotice(*notice);
}

// The text is not compared with the command. One command at a time waits for an acknowledgement,
// so the wait in progress is the one that ends.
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
    // Set even when no change is pending; Tick looks at it only during one, and ApplyAddress
    // clears it at the start.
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
      // A stop leaves the remaining commands unsent; Start clears them.
      if (stopSender_) break;
      item = std::move(queue_.front());
      queue_.pop_front();
      // Set under the lock that removed the command, so WaitUntilSent never finds both the queue
      // empty and sending_ false in between.
      sending_ = true;
    }
    // Runs without the lock, so callers can queue and received replies can be handled while a
    // command waits.
    SendOne(item.command);
    // Runs even when the command was abandoned, so a stop queued by Disconnect is not lost.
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

void Link::SendDatagram(const Endpoint& to, std::string_view text) {
  // Shown before it leaves: the reply may arrive, and be shown by the hub's
  // thread, before sendto returns here.
  observer_.Notify(DatagramDirection::kSent, to, text);
  // Read without the lock: Start is the one place that replaces hub_, and it runs after the sender
  // has been joined.
  hub_->SendTo(to, text);
}

void Link::SendOne(const LinkCommand& command) {
  if (!command.needsAck) {
    SendDatagram(Receiver(), command.text);
  } else if (WaitForAck(command)) {
    listener_.OnBandAcknowledged(command.text);
  } else {
    std::unique_lock lock(mutex_);
    // A wait cut short by a stop is not a lost link and must not be reported as one.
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
  // Set before the first copy leaves, so that an acknowledgement arriving before the wait begins
  // is not missed.
  ackPending_ = true;
  for (int copy = 0; copy < tuning_.maxBandCopies && ackPending_ && !stopSender_; ++copy) {
    // OnAck needs the mutex to clear the flag, so it must be free during the send. An answer that
    // comes before the wait is caught by the predicate.
    lock.unlock();
    SendDatagram(to, command.text);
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
  // New commands also signal this condition, but the predicate looks at the stop alone, so they do
  // not shorten the pause.
  queueChanged_.wait_for(lock, pause, [&] { return stopSender_; });
}

void Link::DropQueueLocked() {
  // Control actions (the stop after a disconnect) still run.
  std::erase_if(queue_, [](const QueueItem& item) { return !item.then; });
}

// Gives up after an unanswered command. The hub registration stays, so a later attempt needs just
// a status request. Dropping the queue keeps commands meant for the lost connection from going out
// after a reconnect.
void Link::LoseLink(const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    connected_ = indicatorLit_ = false;
    DropQueueLocked();
    GoOfflineLocked(Now());
  }
  listener_.OnBandAbandoned(message);
  listener_.OnLinkLost();
  ReportState();
}

LinkCommand Link::StatusRequestCommand(std::chrono::milliseconds pauseAfter) const {
  Ipv4 local{};
  uint16_t port = 0;
  {
    // Takes the mutex itself, so callers must have released it.
    std::lock_guard lock(mutex_);
    local = bindAddress_;
    port = replyPort_;
  }
  GetLocalAddress(local);
  // The receiver replies to the port this request names: the hub's.
  return LinkCommand{BuildStatusRequest(local, port), false, pauseAfter};
}

// Lists the requests sent after a connect: every preset, then the switch that turns reports on,
// then a status request whose reply sets statusSeen_. Channels and presets count from 1 in
// requests and from 0 in the records of replies.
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

// Runs on the sender thread once the read-back or the previous round is out, so its settling pause
// also holds up later commands. If askAgainRounds is 2, rounds 1 and 2 ask for what is missing and
// round 3 reports the presets still absent.
void Link::AskAgain(int round) {
  PauseFor(tuning_.replySettle);
  std::vector<PresetId> missing;
  bool statusMissing = false, reportsMissing = false;
  {
    std::lock_guard lock(mutex_);
    // The link may have ended during the pause; asking now would reach a receiver that is no
    // longer connected.
    if (stopSender_ || !connected_ || sessionEnded_) return;
    for (int channel = 0; channel < kChannels; ++channel) {
      for (int slot = 0; slot < kSlots; ++slot) {
        if (!presetSeen_.test(static_cast<std::size_t>(channel * kSlots + slot))) missing.push_back({channel, slot});
      }
    }
    statusMissing = !statusSeen_;
    reportsMissing = !reportSeen_;
  }
  if (round > tuning_.askAgainRounds) {
    if (!missing.empty()) listener_.OnPresetsMissing(missing);
    return;
  }
  // Paced as the read-back, and only what did not arrive.
  CommandList list;
  for (const PresetId& p : missing)
    list.push_back({BuildPresetRequest(kDeviceAddress, p.channel + 1, p.slot + 1), false, kReadBackPause});
  if (reportsMissing) list.push_back({BuildReportSwitch(kDeviceAddress, true), false, kReadBackPause});
  if (statusMissing) list.push_back(StatusRequestCommand(kStatusRequestPause));
  if (list.empty()) return;
  // Queues the next round as the action of the last request, so it starts after these have been
  // sent and commands queued in between keep their turn.
  Push(std::move(list), [this, round] { AskAgain(round + 1); });
}

void Link::StopReceiving() {
  std::shared_ptr<LinkHub> hub;
  bool privateHub = false, wasRunning = false;
  Endpoint receiver;
  {
    std::lock_guard lock(mutex_);
    hub = hub_;
    privateHub = privateHub_;
    wasRunning = running_;
    // Read and cleared under one lock, so a Disconnect followed by Close unregisters once. The hub
    // is called afterwards without the mutex, which HandleDatagram needs.
    running_ = false;
    receiver = receiverEndpoint_;
  }
  if (hub && wasRunning) hub->Unregister(receiver);
  // A hub of its own frees the port, so late reports find it closed.
  if (hub && privateHub) hub->Close();
}

// The flag is set under the lock and both conditions are signalled, so a sender that is idle,
// pausing or waiting for an acknowledgement wakes up. The hub is left after the join, because the
// sender still uses it until then. Must not run on the sender thread, for instance from
// OnLinkLost, since a thread cannot join itself.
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
