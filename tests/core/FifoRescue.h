#pragma once
// For the tests that show a FIFO is never waited on: if the code under test
// still waits after a generous deadline, the FIFO's other end is opened and
// closed until it lets go (that ends a waiting open and a waiting read), so a
// fault fails the test instead of hanging it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace km730s::testing {

inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

class FifoRescue {
 public:
  explicit FifoRescue(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { Run(); }) {}
  ~FifoRescue() { Stop(); }
  FifoRescue(const FifoRescue&) = delete;
  FifoRescue& operator=(const FifoRescue&) = delete;

  // Ends the watch; true when the code had to be released from the FIFO.
  bool Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return released_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::seconds(20), [this] { return stop_; })) return;
    released_ = true;
    while (!stop_) {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
    }
  }

  std::string fifo_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace km730s::testing
