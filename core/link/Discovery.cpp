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
    next += pause;
    std::this_thread::sleep_until(next);
  }
  return sent;
}

DeviceSearch::DeviceSearch(SearchCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

DeviceSearch::~DeviceSearch() { Stop(); }

bool DeviceSearch::Start(uint16_t port, std::string* error) {
  Stop();
  Ipv4 local;
  if (!localAddress_ || !localAddress_(local)) {
    if (error) *error = kNoLocalAddressText;
    return false;
  }
  std::string reason;
  if (!socket_.Open(local, port, &reason)) {
    if (error) *error = "Winsock error! (" + reason + ")";
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    table_.Clear();
    accumulated_.clear();
    sweepDone_ = false;
  }
  sent_ = 0;
  stop_ = false;
  running_ = true;
  receiver_ = std::thread([this] { ReceiveLoop(); });
  sweeper_ = std::thread([this, local, port, extra = extraTargets_] { SweepLoop(local, port, extra); });
  return true;
}

void DeviceSearch::Stop() {
  stop_ = true;
  socket_.Interrupt();
  changed_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  if (receiver_.joinable()) receiver_.join();
  socket_.Close();
  running_ = false;
}

void DeviceSearch::SweepLoop(Ipv4 local, uint16_t port, std::vector<Ipv4> extra) {
  const auto send = [this](const Endpoint& to, std::string_view message) {
    return socket_.SendTo(to, message) == static_cast<long>(message.size());
  };
  const std::string request = BuildDiscoveryRequest(local, port);
  for (const Ipv4& address : extra) {
    if (stop_) break;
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

void DeviceSearch::ReceiveLoop() {
  while (!stop_) {
    const auto datagram = socket_.Receive(100, kSearchDatagramLimit);
    if (!datagram) continue;
    const std::string sender = datagram->from.AddressText();
    std::vector<DeviceEntry> added;
    {
      std::lock_guard lock(mutex_);
      ExtractFrames(TextUpToNul(datagram->data), accumulated_, sender,
                    [&](std::string_view frame, const std::string& from) {
                      if (frame.size() < 2 || frame[1] != 'L') return;
                      if (auto row = AddDevice(frame, from, table_)) added.push_back(*row);
                    });
    }
    if (added.empty()) continue;
    changed_.notify_all();
    for (const DeviceEntry& row : added) {
      if (callbacks_.onDevice) callbacks_.onDevice(row);
    }
  }
}

bool DeviceSearch::WaitForSweep(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return sweepDone_ || stop_; });
}

bool DeviceSearch::WaitForRows(std::size_t rows, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return table_.Count() >= rows; });
}

DeviceTable DeviceSearch::Table() const {
  std::lock_guard lock(mutex_);
  return table_;
}

std::optional<DeviceEntry> QueryDevice(const Endpoint& receiver, std::chrono::milliseconds timeout,
                                       std::string* error) {
  Ipv4 local;
  if (!GetLocalAddress(local)) {
    if (error) *error = kNoLocalAddressText;
    return std::nullopt;
  }
  UdpSocket socket;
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
