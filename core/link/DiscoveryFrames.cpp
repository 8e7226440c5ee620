/*
 * Turns discovery replies into device rows. ExtractFrames joins new text to the caller's leftover,
 * cuts out "%"..."#" spans and passes those with a matching checksum to a handler. AddDevice
 * validates a frame once more, reads its fields from fixed columns and stores the row in the
 * DeviceTable. The leftover string is the state between calls, so the caller must pass the same
 * one with the next datagram.
 */
#include "link/DiscoveryFrames.h"

#include <algorithm>
#include <cstdio>

#include "link/Frame.h"

namespace km730s {
namespace {

constexpr std::size_t kMinFrame = 9;         // "%L,XXXX#" and one more
constexpr std::size_t kMinReplyInner = 27;   // through the port field
constexpr std::size_t kFullReplyInner = 42;  // through the model field

bool FrameChecks(std::string_view candidate) {
  // Also keeps size() - 5 below from wrapping; the last five characters are four checksum digits
  // and "#".
  if (candidate.size() < kMinFrame) return false;
  const std::string_view covered = candidate.substr(0, candidate.size() - 5);
  char rebuilt[8];
  std::snprintf(rebuilt, sizeof rebuilt, "%04X#", unsigned{ComputeCrc16(covered)});
  return candidate.substr(candidate.size() - 5) == rebuilt;
}

void CapText(std::string& text) {
  if (text.size() <= kMaxAccumulatedText) return;
  const std::size_t last = text.rfind('%');
  if (last == std::string::npos || text.size() - last > kMaxAccumulatedText) {
    text.clear();
  } else {
    text.erase(0, last);
  }
}

}  // namespace

bool DeviceTable::Add(const DeviceEntry& entry) {
  if (rows_.size() >= kMaxDevices || Contains(entry.address)) return false;
  rows_.push_back(entry);
  return true;
}

bool DeviceTable::Contains(std::string_view address) const {
  return std::any_of(rows_.begin(), rows_.end(), [&](const DeviceEntry& e) { return e.address == address; });
}

int ExtractFrames(std::string_view newText, std::string& accumulated, const std::string& sender,
                  const FrameHandler& handler) {
  std::string text = accumulated;
  text.append(newText);
  if (text.size() <= 2) return 0;
  if (text.find('%') == std::string::npos || text.find('#') == std::string::npos) {
    accumulated = std::move(text);
    CapText(accumulated);
    return 0;
  }
  int count = 0;
  for (;;) {
    const std::size_t start = text.find('%');
    const std::size_t end = text.find('#');
    if (start == std::string::npos || end == std::string::npos) break;
    // Example: in "x#%L," end is 1 and start is 2, so two characters go and the scan restarts at
    // "%".
    if (end < start) {
      text.erase(0, start);  // stray text and a "#" before the next frame
      continue;
    }
    std::string_view candidate = std::string_view(text).substr(start, end - start + 1);
    // A frame cut short and followed by a new one: the new one is the candidate.
    if (const std::size_t inner = candidate.rfind('%'); inner > 0) candidate.remove_prefix(inner);
    if (FrameChecks(candidate)) {
      if (handler) handler(candidate, sender);
      ++count;
    }
    // The candidate is a view into text, so a handler that keeps the frame must copy it before
    // this.
    text.erase(0, end + 1);
  }
  accumulated = std::move(text);
  CapText(accumulated);
  return count;
}

std::optional<DeviceEntry> AddDevice(std::string_view frame, const std::string& sender, DeviceTable& table) {
  const auto inner = ValidateMessage(frame);
  if (!inner || inner->size() < kMinReplyInner) return std::nullopt;
  DeviceEntry entry;
  entry.address = sender;
  entry.port = inner->substr(21, 5);
  if (inner->size() >= kFullReplyInner) {
    // Name takes columns 27 to 33 and model 35 to 41, hence the 42 characters checked above.
    entry.name = inner->substr(27, 7);
    entry.model = inner->substr(35, 7);
  }
  // A sender that is already listed, or a full table, also ends as nullopt.
  if (!table.Add(entry)) return std::nullopt;
  return entry;
}

}  // namespace km730s
