#pragma once
// The thread that runs one firmware transfer. Its reports come on that
// thread; Stop() cancels the transfer and joins it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "link/FirmwareTransfer.h"

namespace km730s {

class UpdateWorker {
 public:
  using Progress = std::function<void(uint32_t blocksDone, uint32_t blocks)>;
  using Done = std::function<void(const UpdateResult& result)>;

  UpdateWorker() = default;
  ~UpdateWorker();
  UpdateWorker(const UpdateWorker&) = delete;
  UpdateWorker& operator=(const UpdateWorker&) = delete;

  // Starts transferring the file; false (and nothing started) while a
  // transfer runs. `done` is the last report of a transfer.
  bool Start(std::string path, const Endpoint& receiver, Progress progress, Done done);
  // Cancels a running transfer and waits for the thread; no report follows.
  void Stop();
  // Waits for a thread that has finished or is finishing.
  void Join();
  bool Running() const { return running_; }

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
};

}  // namespace km730s
