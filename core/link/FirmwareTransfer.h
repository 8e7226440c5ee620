#pragma once
// The firmware transfer: start message, blocks in 256-byte pieces and the end
// message, each waiting for its reply marker, with the pauses the receiver
// expects. It runs on the caller's thread (a worker in the dialog).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "link/FirmwareStream.h"
#include "link/UdpSocket.h"

namespace km730s {

constexpr const char* kUpdateSucceededText = "Update successfully";
constexpr const char* kUpdateFailedText = "update fail";

struct UpdateOptions {
  Endpoint receiver;  // receiver address and link port; the update socket binds the same port
  std::function<void(uint32_t blocksDone, uint32_t blocks)> onProgress;
  const std::atomic<bool>* cancel = nullptr;  // set to stop between steps
  DatagramObserver observer;                  // sees every datagram of the transfer
};

struct UpdateResult {
  bool ok = false;
  std::string message;    // kUpdateSucceededText or kUpdateFailedText
  std::string reason;     // why it failed, one line
  std::string replyText;  // an end reply that refused the image, as received
};

// The three exchanges over one socket bound to the local address and port.
class UpdateLink {
 public:
  UpdateLink(const Endpoint& receiver, const std::atomic<bool>* cancel, DatagramObserver observer = {});
  bool Open(std::string* error);

  bool SendUpdateStart(uint32_t blocks, uint32_t bytes);
  bool SendUpdateBlock(uint32_t number, const UpdateBlock& block);
  // replyText gets the end reply from its "%U" on (empty without the marker).
  bool SendUpdateEnd(std::string& replyText);

  bool Cancelled() const { return cancel_ && cancel_->load(); }

 private:
  std::optional<Datagram> ReceiveReply(int timeoutMs);
  std::optional<Datagram> WaitFirst(std::chrono::milliseconds limit);
  void Append(std::string& text, const Datagram& d, std::size_t cap) const;

  UdpSocket socket_;
  Endpoint receiver_;
  Ipv4 local_{};
  const std::atomic<bool>* cancel_;
};

UpdateResult TransferImage(std::span<const uint8_t> image, const UpdateOptions& options);
UpdateResult TransferImage(const std::string& path, const UpdateOptions& options);

}  // namespace km730s
