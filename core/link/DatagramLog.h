#pragma once
// The link log's records: the last datagrams sent and received (a bounded
// ring, oldest dropped first) with their decoded lines, and the rows a view
// shows when level reports are hidden. One owner thread; the observer that
// feeds it collects events elsewhere and hands them over in batches.
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "link/UdpSocket.h"

namespace km730s {

struct LogEntry {
  std::chrono::system_clock::time_point time;
  DatagramDirection direction = DatagramDirection::kSent;
  Endpoint peer;
  std::string text;     // the datagram up to its first NUL, control characters escaped
  std::string decoded;  // DescribeDatagram's line, escaped likewise
  bool level = false;   // a level report
};

// An entry from an observed datagram, decoded.
LogEntry MakeLogEntry(const DatagramEvent& event);

// "20:14:03.250  sent      127.0.0.2:39030  %E,...#  band A 3: ..." in local time.
std::string FormatLogLine(const LogEntry& entry);
// "20:14:03.250" in local time.
std::string FormatLogTime(std::chrono::system_clock::time_point time);

class DatagramLog {
 public:
  static constexpr std::size_t kDefaultCapacity = 10000;

  explicit DatagramLog(std::size_t capacity = kDefaultCapacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // Adding a batch in two steps, so that a view hears of the rows that go
  // before they go and of the rows that come before they come: Plan, then
  // DropOldest(plan.dropped), then AppendAll.
  struct Plan {
    std::size_t skipped = 0;       // entries of the batch too old to be kept at all
    std::size_t dropped = 0;       // oldest entries that make room
    std::size_t droppedShown = 0;  // of them, shown rows (rows 0 .. droppedShown - 1)
    std::size_t addedShown = 0;    // new shown rows, at the end
  };
  Plan PlanBatch(const std::vector<LogEntry>& batch) const;
  void DropOldest(std::size_t count);
  // Appends the batch, less its first plan.skipped entries, after DropOldest.
  void AppendAll(std::vector<LogEntry> batch, std::size_t skipped);
  // One entry, both steps at once.
  void Append(LogEntry entry);

  void SetHideLevels(bool hide);
  bool HideLevels() const { return hideLevels_; }

  std::size_t Count() const { return entries_.size(); }
  std::size_t ShownCount() const { return shown_.size(); }
  const LogEntry& Shown(std::size_t row) const { return *shown_[row]; }
  std::size_t Capacity() const { return capacity_; }
  void Clear();

  // The shown rows as text, one FormatLogLine a line, oldest first.
  std::string ShownText() const;

 private:
  bool Passes(const LogEntry& entry) const { return !(hideLevels_ && entry.level); }

  std::size_t capacity_;
  bool hideLevels_ = false;
  std::deque<LogEntry> entries_;
  // Pointers into entries_: a deque keeps its elements in place when it grows
  // or shrinks at either end.
  std::deque<const LogEntry*> shown_;
};

}  // namespace km730s
