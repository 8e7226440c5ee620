#pragma once
// The device search: a discovery request swept over the panel's /24, and the
// discovery sink of a link hub that lists every receiver answering, once each.
// Progress and rows are reported through callbacks, from the sweep's thread
// and the hub's receive thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/DiscoveryFrames.h"
#include "link/LinkHub.h"
#include "link/UdpSocket.h"

namespace km730s {

constexpr int kFirstSweepHost = 2;
constexpr int kLastSweepHost = 254;
constexpr std::chrono::milliseconds kSweepPause{5};
constexpr std::size_t kSearchDatagramLimit = 128;

constexpr const char* kNoLocalAddressText = "The local address cannot be determined: the search does not run.";

using SweepSend = std::function<bool(const Endpoint& to, std::string_view message)>;

// Sends the discovery request to hosts 2..254 of local's /24 except local
// itself, `pause` apart (on a steady schedule, so the sweep takes 252 pauses
// and no more). `progress` gets each host number; `stop` ends it early.
// Returns the number of requests sent.
int RunSweep(const Ipv4& local, uint16_t port, const SweepSend& send, std::chrono::milliseconds pause,
             const std::function<bool()>& stop, const std::function<void(int host)>& progress = {});

struct SearchCallbacks {
  std::function<void(int host, int lastHost)> onProgress;  // sweep position, 2..254
  std::function<void(const DeviceEntry&)> onDevice;        // a new row
  std::function<void(int sent)> onSweepDone;
};

class DeviceSearch {
 public:
  explicit DeviceSearch(SearchCallbacks callbacks = {});
  ~DeviceSearch();
  DeviceSearch(const DeviceSearch&) = delete;
  DeviceSearch& operator=(const DeviceSearch&) = delete;

  // Empties the table, binds the search socket to the local address and the
  // link port, and starts the receive loop and the sweep. False with a reason
  // (and nothing started) when the local address cannot be determined or the
  // port is taken.
  bool Start(uint16_t port, std::string* error = nullptr);
  // The same over a hub that is open already (the bridge's, or the panel's
  // while its session stays): replies reach the search as the hub's discovery
  // sink, and the sweep names the hub's port. False with a reason when the
  // hub is closed or another search holds its sink.
  bool Start(std::shared_ptr<LinkHub> hub, std::string* error = nullptr);
  // Ends the sweep and leaves the hub promptly; the table keeps its rows.
  void Stop();
  bool Running() const { return running_; }
  // Where the local address comes from; GetLocalAddress unless replaced.
  void SetLocalAddressSource(std::function<bool(Ipv4&)> source) { localAddress_ = std::move(source); }
  // Receivers asked as well, before the sweep: known ones outside the /24.
  // Takes effect at the next Start.
  void SetExtraTargets(std::vector<Ipv4> addresses) { extraTargets_ = std::move(addresses); }
  // Every request the sweep sends and every datagram the search is given.
  void SetObserver(DatagramObserver observer) { observer_.Set(std::move(observer)); }

  // Waits until the sweep has sent its last request (or was stopped).
  bool WaitForSweep(std::chrono::milliseconds timeout);
  // Waits until the table holds at least `rows` rows.
  bool WaitForRows(std::size_t rows, std::chrono::milliseconds timeout);

  DeviceTable Table() const;
  int RequestsSent() const { return sent_; }

 private:
  bool Begin(std::shared_ptr<LinkHub> hub, bool privateHub, const Ipv4& local, std::string* error);
  void OnDatagram(const Datagram& datagram);
  void SweepLoop(Ipv4 local, uint16_t port, std::vector<Ipv4> extra);

  SearchCallbacks callbacks_;
  std::function<bool(Ipv4&)> localAddress_ = [](Ipv4& out) { return GetLocalAddress(out); };
  std::vector<Ipv4> extraTargets_;
  DatagramObserverSlot observer_;
  std::shared_ptr<LinkHub> hub_;
  bool privateHub_ = false;
  std::thread sweeper_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  bool sweepDone_ = false;
  std::atomic<int> sent_{0};
  DeviceTable table_;
  std::string accumulated_;
};

// Asks one receiver alone for its discovery reply (name and model), from the
// local address and link port. Nothing when it does not answer in time.
std::optional<DeviceEntry> QueryDevice(const Endpoint& receiver, std::chrono::milliseconds timeout,
                                       std::string* error = nullptr, const DatagramObserver& observer = {});

}  // namespace km730s
