#pragma once
// The receiver's side of a firmware transfer: the start message, blocks sent
// as 256-byte pieces, and the end message with the image check.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km730s::sim {

class FirmwareReceiver {
 public:
  // A validated start message ("%S,01,08,NNN,LLLLL,..."): resets the transfer
  // and returns the reply, or nothing when the fields do not parse.
  std::optional<std::string> Start(std::string_view inner);

  // Whether a datagram is (part of) a block message; pieces are collected
  // until the block's end mark.
  bool TakesPiece(std::string_view text) const;

  struct BlockResult {
    bool complete = false;  // a whole block message has been assembled
    bool valid = false;     // it checked out and was stored
    int block = -1;
    std::string reply;  // "%Y..." when valid
  };
  BlockResult Feed(std::string_view piece, int corruptBlock);

  // The end message: "%U,01,8," when the image's checksum matches the two
  // bytes after it, "%U,01,07," otherwise. The image is kept either way.
  std::string End();
  const std::vector<uint8_t>& Image() const { return image_; }

 private:
  bool started_ = false;
  uint32_t length_ = 0;
  uint32_t blocks_ = 0;
  std::vector<uint8_t> stream_;
  std::string assembly_;
  bool assembling_ = false;
  std::vector<uint8_t> image_;
};

}  // namespace km730s::sim
