/*
 * Keeps arrivals in a queue whose indices stay consecutive, because entries leave only at the
 * front.
 */
#include "sim/ReceivedLog.h"

#include <algorithm>

namespace km730s::sim {

void ReceivedLog::Add(ReceivedMessage entry) {
  entry.index = next_++;
  bytes_ += entry.text.size();
  entries_.push_back(std::move(entry));
  // A text longer than maxBytes_ by itself empties the log, its own entry included, but still uses
  // up an index.
  while (!entries_.empty() && (entries_.size() > maxEntries_ || bytes_ > maxBytes_)) {
    bytes_ -= entries_.front().text.size();
    entries_.pop_front();
  }
}

std::optional<ReceivedMessage> ReceivedLog::Find(std::size_t& from,
                                                 const std::function<bool(const ReceivedMessage&)>& accept) const {
  if (entries_.empty()) {
    from = std::max(from, next_);
    return std::nullopt;
  }
  const std::size_t oldest = entries_.front().index;
  from = std::max(from, oldest);
  for (; from < next_; ++from) {
    // With the oldest kept index 5, index 7 is at position 2.
    const ReceivedMessage& m = entries_[from - oldest];
    if (accept(m)) return m;
  }
  return std::nullopt;
}

}  // namespace km730s::sim
