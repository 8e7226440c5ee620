#pragma once
// Carries observed datagrams from the link's threads to the log window: the
// observer copies each one under a short lock and returns; the window takes
// the batch on its own thread, where it is decoded.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "link/DatagramLog.h"
#include "link/UdpSocket.h"

namespace km730s {

class LinkLogFeed {
 public:
  // More than `limit` datagrams between two takes: the oldest are dropped.
  explicit LinkLogFeed(std::size_t limit = DatagramLog::kDefaultCapacity);

  // For UdpSocket / Link SetObserver. It shares the feed's buffer, so it
  // stays safe after the feed is gone.
  DatagramObserver Observer() const;

  // What arrived since the last take, oldest first, decoded.
  std::vector<LogEntry> Take();

 private:
  struct Raw {
    std::chrono::system_clock::time_point time;
    DatagramDirection direction;
    Endpoint peer;
    std::string text;
  };
  struct Buffer {
    std::mutex mutex;
    std::deque<Raw> pending;
    std::size_t limit = 0;
  };
  std::shared_ptr<Buffer> buffer_;
};

}  // namespace km730s
