#pragma once
// The simulator's record of received datagrams: the most recent ones only,
// bounded by count and by bytes, each still numbered by its arrival.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "sim/Simulator.h"

namespace km730s::sim {

class ReceivedLog {
 public:
  ReceivedLog(std::size_t maxEntries, std::size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

  // Numbers the entry and keeps it, dropping the oldest beyond the bounds.
  void Add(ReceivedMessage entry);
  // How many were ever added: the index the next one gets.
  std::size_t Count() const { return next_; }
  std::vector<ReceivedMessage> Entries() const { return {entries_.begin(), entries_.end()}; }

  // The first kept entry at index >= from that the predicate accepts. `from`
  // moves past what was looked at, so a caller can resume the search later.
  std::optional<ReceivedMessage> Find(std::size_t& from,
                                      const std::function<bool(const ReceivedMessage&)>& accept) const;

 private:
  std::size_t maxEntries_;
  std::size_t maxBytes_;
  std::deque<ReceivedMessage> entries_;
  std::size_t bytes_ = 0;
  std::size_t next_ = 0;
};

}  // namespace km730s::sim
