#pragma once
// Many simulated receivers in one process (km730s-sim --count N), all served
// by one thread: each is a whole receiver on its own address.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Simulator.h"

namespace km730s {
namespace sim {
class SimReceiver;
class SimLoop;
}  // namespace sim

// The options of `count` receivers from those of the first: consecutive
// addresses from base.address, and names RX0001, RX0002, ... unless
// `keepName` (then all carry base.name). Nothing, with a reason, when the
// count is out of range or the addresses would leave 127.0.0.0/8.
std::optional<std::vector<SimulatorOptions>> PlanReceivers(const SimulatorOptions& base, int count, bool keepName,
                                                           std::string* error);

class SimulatorGroup {
 public:
  static constexpr int kMaxCount = 4000;

  explicit SimulatorGroup(std::vector<SimulatorOptions> receivers);
  ~SimulatorGroup();
  SimulatorGroup(const SimulatorGroup&) = delete;
  SimulatorGroup& operator=(const SimulatorGroup&) = delete;

  // Binds every receiver and starts the thread; on a failure none is left
  // running and the reason names the receiver.
  bool Start(std::string* error = nullptr);
  void Stop();
  bool Running() const { return running_; }

  // "[WHO] ACTION": ACTION as Simulator::Execute takes it, for the receiver
  // WHO names (its number 1..N, its name or its address) or for all of them
  // ("all", or no WHO). "quit" ends the program.
  bool Execute(std::string_view line, std::string* error = nullptr);
  bool QuitRequested() const { return quit_; }

  std::size_t Size() const { return receivers_.size(); }
  sim::SimReceiver& Receiver(std::size_t index) const { return *receivers_[index]; }
  std::size_t LoopWakeups() const;

 private:
  std::optional<std::vector<std::size_t>> Select(std::string_view who) const;

  std::vector<std::unique_ptr<sim::SimReceiver>> receivers_;
  std::unique_ptr<sim::SimLoop> loop_;
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
};

}  // namespace km730s
