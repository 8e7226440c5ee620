/*
 * Searches the local /24 for receivers by sending discovery requests to its hosts and collecting
 * the "L" replies in a table. Two threads share a running search: the sweep thread sends through
 * hub_, and the hub delivers replies to OnDatagram. mutex_ guards the table, the accumulated text
 * and sweepDone_. Both Start forms stop an earlier search, settle the local address and the hub,
 * and meet in Begin; Stop undoes it. QueryDevice asks one receiver over a socket of its own, in
 * the caller's thread.
 */
#include "link/Discovery.h"

#include "link/Commands.h"

namespace km730s {
namespace {

using Clock = std::chrono::steady_clock;

std::string TextUpToNul(const std::string& data) { return data.substr(0, data.find('\0')); }

}  // namespace

int RunSweep(const Ipv4& local, uint16_t port, const SweepSend& send, std::chrono::milliseconds pause,
             const std::function<bool()>& stop, const std::function<void(int host)>& progress) {
  const std::string request = BuildDiscoveryRequest(local, port);
  int sent = 0;
  auto next = Clock::now();
  for (int host = kFirstSweepHost; host <= kLastSweepHost; ++host) {
    if (stop && stop()) break;
    if (progress) progress(host);
    if (host == local[3]) continue;
    Endpoint to{{local[0], local[1], local[2], static_cast<uint8_t>(host)}, port};
    if (send(to, request)) ++sent;
    // Steps from the schedule, not from the present time: after a send of 2 ms the sleep is 3 ms
    // of a 5 ms pause. The skipped local host takes no pause.
    next += pause;
    std::this_thread::sleep_until(next);
  }
  return sent;
}

DeviceSearch::DeviceSearch(SearchCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

DeviceSearch::~DeviceSearch() { Stop(); }

bool DeviceSearch::Start(uint16_t port, std::string* error) {
  // Ends an earlier search first, which also closes its private hub before the port is opened
  // again.
  Stop();
  Ipv4 local;
  if (!localAddress_ || !localAddress_(local)) {
    if (error) *error = kNoLocalAddressText;
    return false;
  }
  auto hub = std::make_shared<LinkHub>();
  std::string reason;
  if (!hub->Open(local, port, &reason)) {
    if (error) *error = "Winsock error! (" + reason + ")";
    return false;
  }
  // Marked private, so Stop closes this hub; the other Start passes false and its hub stays open
  // for its owner.
  return Begin(std::move(hub), true, local, error);
}

bool DeviceSearch::Start(std::shared_ptr<LinkHub> hub, std::string* error) {
  Stop();
  Ipv4 local;
  if (!localAddress_ || !localAddress_(local)) {
    if (error) *error = kNoLocalAddressText;
    return false;
  }
  if (!hub || !hub->IsOpen()) {
    if (error) *error = "Winsock error! (the link socket is not open)";
    return false;
  }
  return Begin(std::move(hub), false, local, error);
}

// The table and flags are reset before the sink is set, because replies can arrive from then on
// and OnDatagram drops them while stop_ is true. hub_ must be in place before the sweep thread
// starts, as the sweep sends through it.
bool DeviceSearch::Begin(std::shared_ptr<LinkHub> hub, bool privateHub, const Ipv4& local, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    table_.Clear();
    accumulated_.clear();
    sweepDone_ = false;
  }
  sent_ = 0;
  stop_ = false;
  if (!hub->SetDiscoverySink([this](const Datagram& d) { OnDatagram(d); })) {
    if (error) *error = "another search is running on this socket";
    return false;
  }
  hub_ = std::move(hub);
  privateHub_ = privateHub;
  running_ = true;
  const uint16_t port = hub_->Port();
  sweeper_ = std::thread([this, local, port, extra = extraTargets_] { SweepLoop(local, port, extra); });
  return true;
}

// Joins the sweep before letting go of hub_, which the sweep still uses. Must not be called from
// onProgress or onSweepDone: they run on the very thread joined here.
void DeviceSearch::Stop() {
  stop_ = true;
  changed_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  if (hub_) {
    hub_->ClearDiscoverySink();
    if (privateHub_) hub_->Close();
    hub_.reset();
  }
  // Running() stays true after the sweep's end until this point, since replies are still taken.
  running_ = false;
}

void DeviceSearch::SweepLoop(Ipv4 local, uint16_t port, std::vector<Ipv4> extra) {
  const auto send = [this](const Endpoint& to, std::string_view message) {
    const bool sent = hub_->SendTo(to, message) == static_cast<long>(message.size());
    if (sent) observer_.Notify(DatagramDirection::kSent, to, message);
    return sent;
  };
  const std::string request = BuildDiscoveryRequest(local, port);
  for (const Ipv4& address : extra) {
    if (stop_) break;
    // Extra targets go out without a pause and are not counted in sent_.
    send(Endpoint{address, port}, request);
  }
  const auto progress = [this](int host) {
    if (callbacks_.onProgress) callbacks_.onProgress(host, kLastSweepHost);
  };
  const int sent = RunSweep(
      local, port, send, kSweepPause, [this] { return stop_.load(); }, progress);
  sent_ = sent;
  {
    std::lock_guard lock(mutex_);
    sweepDone_ = true;
  }
  changed_.notify_all();
  if (callbacks_.onSweepDone) callbacks_.onSweepDone(sent);
}

void DeviceSearch::OnDatagram(const Datagram& datagram) {
  if (stop_) return;
  // The search reads no more of a datagram than its own buffer holds.
  const std::string data = datagram.data.substr(0, kSearchDatagramLimit);
  observer_.Notify(DatagramDirection::kReceived, datagram.from, data);
  const std::string sender = datagram.from.AddressText();
  std::vector<DeviceEntry> added;
  {
    std::lock_guard lock(mutex_);
    ExtractFrames(TextUpToNul(data), accumulated_, sender, [&](std::string_view frame, const std::string& from) {
      if (frame.size() < 2 || frame[1] != 'L') return;
      if (auto row = AddDevice(frame, from, table_)) added.push_back(*row);
    });
  }
  if (added.empty()) return;
  changed_.notify_all();
  // Reported after the lock is released, so that a callback may call Table().
  for (const DeviceEntry& row : added) {
    if (callbacks_.onDevice) callbacks_.onDevice(row);
  }
}

bool DeviceSearch::WaitForSweep(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // True also after a stop; false only when the time runs out.
  return changed_.wait_for(lock, timeout, [this] { return sweepDone_ || stop_; });
}

bool DeviceSearch::WaitForRows(std::size_t rows, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return table_.Count() >= rows; });
}

DeviceTable DeviceSearch::Table() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, which the caller can read while replies add rows.
  return table_;
}

std::optional<DeviceEntry> QueryDevice(const Endpoint& receiver, std::chrono::milliseconds timeout, std::string* error,
                                       const DatagramObserver& observer) {
  Ipv4 local;
  if (!GetLocalAddress(local)) {
    if (error) *error = kNoLocalAddressText;
    return std::nullopt;
  }
  UdpSocket socket;
  socket.SetObserver(observer);
  std::string reason;
  if (!socket.Open(local, receiver.port, &reason)) {
    if (error) *error = "Winsock error! (" + reason + ")";
    return std::nullopt;
  }
  const std::string request = BuildDiscoveryRequest(local, receiver.port);
  socket.SendTo(receiver, request);
  DeviceTable table;
  std::string accumulated;
  const auto deadline = Clock::now() + timeout;
  auto resend = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < deadline) {
    // Short waits let the loop look at the resend time and the deadline: with a timeout of 2500 ms
    // and no reply, requests go out at about 0, 1 and 2 s.
    const auto datagram = socket.Receive(50, kSearchDatagramLimit);
    if (Clock::now() >= resend) {  // a lost request or reply is asked again
      socket.SendTo(receiver, request);
      resend += std::chrono::seconds(1);
    }
    if (!datagram || !(datagram->from.address == receiver.address)) continue;
    ExtractFrames(TextUpToNul(datagram->data), accumulated, datagram->from.AddressText(),
                  [&](std::string_view frame, const std::string& from) {
                    if (frame.size() >= 2 && frame[1] == 'L') AddDevice(frame, from, table);
                  });
    if (table.Count() > 0) return table.Rows().front();
  }
  if (error) *error = "no discovery reply from " + receiver.ToString();
  return std::nullopt;
}

}  // namespace km730s
