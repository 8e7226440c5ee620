#pragma once
// The one thread that serves any number of simulated receivers: it waits on
// all their sockets at once and wakes for a datagram, for the next level
// report that is due, or to stop. Nothing else wakes it, so idle receivers
// cost nothing.
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimReceiver.h"

namespace km730s::sim {

class SimLoop {
 public:
  explicit SimLoop(std::vector<SimReceiver*> receivers);
  ~SimLoop();
  SimLoop(const SimLoop&) = delete;
  SimLoop& operator=(const SimLoop&) = delete;

  // Starts the thread over receivers that are already open.
  bool Start(std::string* error);
  void Stop();
  // How often the thread has woken so far.
  std::size_t Wakeups() const { return wakeups_; }

 private:
  void Run();
  void Watch(std::size_t index);

  std::vector<SimReceiver*> receivers_;
  std::vector<uint64_t> watched_;  // the socket generation registered per receiver
  int poller_ = -1;
  int wake_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> wakeups_{0};
};

}  // namespace km730s::sim
