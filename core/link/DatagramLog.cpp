/*
 * Turns observed datagrams into log entries and keeps the newest ones up to a fixed capacity, next
 * to a list of pointers to those that pass the level filter. Both lists run oldest first, so they
 * are trimmed from the front together. A batch goes through PlanBatch, DropOldest and AppendAll in
 * that order, with no filter change in between, or the planned row counts no longer match what a
 * view is told.
 */
#include "link/DatagramLog.h"

#include <cstdio>
#include <ctime>

#include "link/DatagramText.h"
#include "util/TerminalText.h"

namespace km730s {

LogEntry MakeLogEntry(const DatagramEvent& event) {
  LogEntry entry;
  entry.time = event.time;
  entry.direction = event.direction;
  entry.peer = event.peer;
  const std::string_view raw = event.text.substr(0, event.text.find('\0'));
  // Shown and saved as text: control characters from the wire are escaped.
  entry.text = TerminalText(raw);
  entry.decoded = TerminalText(DescribeDatagram(event.direction, raw));
  entry.level = IsLevelReport(event.direction, raw);
  return entry;
}

std::string FormatLogTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis < 0 ? millis + 1000 : millis));
  return buffer;
}

std::string FormatLogLine(const LogEntry& entry) {
  const bool sent = entry.direction == DatagramDirection::kSent;
  char head[96];
  std::snprintf(head, sizeof head, "%s  %-8s  %-21s  ", FormatLogTime(entry.time).c_str(), sent ? "sent" : "received",
                entry.peer.ToString().c_str());
  return head + entry.text + "  " + entry.decoded;
}

// With capacity 10, 8 entries held and a batch of 5, nothing is skipped and 3 are dropped; a batch
// of 12 skips its first 2 and drops all 8.
DatagramLog::Plan DatagramLog::PlanBatch(const std::vector<LogEntry>& batch) const {
  Plan plan;
  plan.skipped = batch.size() > capacity_ ? batch.size() - capacity_ : 0;
  const std::size_t kept = batch.size() - plan.skipped;
  plan.dropped = entries_.size() + kept > capacity_ ? entries_.size() + kept - capacity_ : 0;
  for (std::size_t i = 0; i < plan.dropped; ++i) plan.droppedShown += Passes(entries_[i]) ? 1 : 0;
  for (std::size_t i = plan.skipped; i < batch.size(); ++i) plan.addedShown += Passes(batch[i]) ? 1 : 0;
  return plan;
}

void DatagramLog::DropOldest(std::size_t count) {
  for (std::size_t i = 0; i < count && !entries_.empty(); ++i) {
    // Compared by address before the pop: a hidden entry has no pointer in shown_, and a shown one
    // must not leave a dangling pointer behind.
    if (!shown_.empty() && shown_.front() == &entries_.front()) shown_.pop_front();
    entries_.pop_front();
  }
}

void DatagramLog::AppendAll(std::vector<LogEntry> batch, std::size_t skipped) {
  for (std::size_t i = skipped; i < batch.size(); ++i) {
    // Does nothing after a planned DropOldest; without one it still holds the capacity.
    if (entries_.size() >= capacity_) DropOldest(1);
    entries_.push_back(std::move(batch[i]));
    if (Passes(entries_.back())) shown_.push_back(&entries_.back());
  }
}

void DatagramLog::Append(LogEntry entry) {
  std::vector<LogEntry> batch;
  batch.push_back(std::move(entry));
  const Plan plan = PlanBatch(batch);
  DropOldest(plan.dropped);
  AppendAll(std::move(batch), plan.skipped);
}

void DatagramLog::SetHideLevels(bool hide) {
  hideLevels_ = hide;
  // Rebuilt from all entries, so rows hidden earlier come back in their old places.
  shown_.clear();
  for (const LogEntry& entry : entries_) {
    if (Passes(entry)) shown_.push_back(&entry);
  }
}

void DatagramLog::Clear() {
  // The pointers go before the entries they point to.
  shown_.clear();
  entries_.clear();
}

std::string DatagramLog::ShownText() const {
  std::string text;
  for (const LogEntry* entry : shown_) {
    text += FormatLogLine(*entry);
    text += '\n';
  }
  return text;
}

}  // namespace km730s
