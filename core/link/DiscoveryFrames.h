#pragma once
// The search result and the frame extraction of discovery replies, which a
// receiver may split over datagrams or join into one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km730s {

struct DeviceEntry {
  std::string address;  // the reply's source address, dotted decimal
  std::string port;     // five characters, as received
  std::string model;    // up to 7 characters
  std::string name;     // up to 7 characters
  bool operator==(const DeviceEntry&) const = default;
};

// At most kMaxDevices rows, one per source address; further replies are ignored.
class DeviceTable {
 public:
  static constexpr std::size_t kMaxDevices = 128;

  bool Add(const DeviceEntry& entry);  // false when the address is listed or the table is full
  bool Contains(std::string_view address) const;
  void Clear() { rows_.clear(); }
  std::size_t Count() const { return rows_.size(); }
  const std::vector<DeviceEntry>& Rows() const { return rows_; }

 private:
  std::vector<DeviceEntry> rows_;
};

// Text kept between datagrams is capped; what follows the last "%" survives.
constexpr std::size_t kMaxAccumulatedText = 4096;

using FrameHandler = std::function<void(std::string_view frame, const std::string& sender)>;

// Appends newText to accumulated, hands every complete frame whose checksum
// checks out to the handler, keeps the unfinished rest in accumulated and
// returns the number of frames handed on.
int ExtractFrames(std::string_view newText, std::string& accumulated, const std::string& sender,
                  const FrameHandler& handler);

// A discovery reply ("%L,..." frame) as a row under the sender's address; the
// row when it was added. Replies with inner text of 27 to 41 characters give
// an empty name and model.
std::optional<DeviceEntry> AddDevice(std::string_view frame, const std::string& sender, DeviceTable& table);

}  // namespace km730s
