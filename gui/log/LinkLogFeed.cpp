/*
 * Queues copies of datagrams under a mutex and decodes them later in the taking thread, so the
 * lock is held only for a push or a swap.
 */
#include "log/LinkLogFeed.h"

namespace km730s {

LinkLogFeed::LinkLogFeed(std::size_t limit) : buffer_(std::make_shared<Buffer>()) {
  buffer_->limit = limit == 0 ? 1 : limit;
}

DatagramObserver LinkLogFeed::Observer() const {
  return [buffer = buffer_](const DatagramEvent& event) {
    Raw raw{event.time, event.direction, event.peer, std::string(event.text)};
    std::lock_guard lock(buffer->mutex);
    // With a limit of 3 and three waiting, the oldest goes before the fourth is added.
    if (buffer->pending.size() >= buffer->limit) buffer->pending.pop_front();
    buffer->pending.push_back(std::move(raw));
  };
}

std::vector<LogEntry> LinkLogFeed::Take() {
  std::deque<Raw> taken;
  {
    std::lock_guard lock(buffer_->mutex);
    taken.swap(buffer_->pending);
  }
  std::vector<LogEntry> entries;
  entries.reserve(taken.size());
  for (const Raw& raw : taken)
    entries.push_back(MakeLogEntry(DatagramEvent{raw.time, raw.direction, raw.peer, raw.text}));
  return entries;
}

}  // namespace km730s
