/*
 * Rebuilds a firmware image from a start message, numbered blocks and an end message, and frames
 * the answer to each. Start clears the previous transfer, Feed joins pieces into a block message
 * and writes its bytes into stream_ at the block's offset, and End cuts the image from stream_ and
 * compares it with the checksum stored right behind it. There is no lock here: SimReceiver makes
 * these calls with its own mutex held.
 */
#include "sim/SimFirmware.h"

#include <algorithm>
#include <cctype>

#include "link/Frame.h"

namespace km730s::sim {
namespace {

constexpr std::size_t kBlockBytes = 1024;
// 1024 bytes as 2048 hex digits leave 19 characters for the marks, fields and checksum.
constexpr std::size_t kBlockMessageLength = 2067;
constexpr uint32_t kMaxBlocks = 4096;

std::optional<uint32_t> StrictHex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 +
            static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return value;
}

std::string Frame(std::string body) {
  std::string text = "%" + body;
  FinishMessage(text);
  return text;
}

}  // namespace

std::optional<std::string> FirmwareReceiver::Start(std::string_view inner) {
  // "S,01,08,NNN,LLLLL,": the counts sit at fixed places.
  if (inner.size() < 18) return std::nullopt;
  const auto blocks = StrictHex(inner.substr(8, 3));
  const auto length = StrictHex(inner.substr(12, 5));
  if (!blocks || !length) return std::nullopt;
  started_ = true;
  blocks_ = *blocks;
  length_ = *length;
  stream_.clear();
  assembly_.clear();
  assembling_ = false;
  return Frame("S,01,08," + Hex03(blocks_) + "," + Hex05(length_) + ",");
}

bool FirmwareReceiver::TakesPiece(std::string_view text) const {
  return text.substr(0, 3) == "%T," || (assembling_ && !text.empty() && text[0] != '%');
}

FirmwareReceiver::BlockResult FirmwareReceiver::Feed(std::string_view piece, int corruptBlock) {
  BlockResult result;
  if (piece.substr(0, 3) == "%T,") {
    assembly_.clear();
    assembling_ = true;
  }
  assembly_.append(piece);
  const std::size_t end = assembly_.find('#');
  // A block without its end mark still ends at full length, so a lost mark cannot keep the
  // assembly open for good.
  if (end == std::string::npos && assembly_.size() < kBlockMessageLength) return result;
  result.complete = true;
  assembling_ = false;
  const std::string message = assembly_.substr(0, end == std::string::npos ? assembly_.size() : end + 1);
  assembly_.clear();
  const auto inner = ValidateMessage(message);
  if (!inner || message.size() != kBlockMessageLength) return result;
  const auto block = StrictHex(inner->substr(8, 3));
  if (!block || *block >= kMaxBlocks) return result;
  const std::vector<uint8_t> bytes = HexToBytes(inner->substr(12, 2 * kBlockBytes));
  const std::size_t offset = *block * kBlockBytes;
  // Blocks may come in any order or twice: block 2 alone grows the stream to 3072 bytes, with
  // zeros where blocks 0 and 1 belong.
  if (stream_.size() < offset + kBlockBytes) stream_.resize(offset + kBlockBytes, 0);
  std::copy(bytes.begin(), bytes.end(), stream_.begin() + static_cast<long>(offset));
  // The byte is damaged after the message check and the block is still acknowledged, so only End
  // can notice. A repeated block is copied afresh first, so a second XOR does not restore the
  // byte.
  if (static_cast<int>(*block) == corruptBlock) stream_[offset] ^= 0x5A;
  result.valid = true;
  result.block = static_cast<int>(*block);
  result.reply = Frame("Y,01,08," + Hex03(*block) + ",");
  return result;
}

std::string FirmwareReceiver::End() {
  bool good = started_;
  if (good && length_ > 0) {
    // The two extra bytes are the checksum, high byte first: for a length of 1022, one block of
    // 1024 is just enough.
    if (stream_.size() < std::size_t{length_} + 2) {
      good = false;
      image_.assign(stream_.begin(), stream_.begin() + std::min<long>(static_cast<long>(stream_.size()), length_));
    } else {
      image_.assign(stream_.begin(), stream_.begin() + length_);
      const uint16_t expected = static_cast<uint16_t>(stream_[length_] << 8 | stream_[length_ + 1]);
      good = ComputeCrc16(image_.data(), length_) == expected;
    }
  } else {
    // An empty image sends no block and so no checksum: nothing to check.
    image_.clear();
  }
  // Another end message without a new start is answered as a failure and empties the image.
  started_ = false;
  return Frame(good ? "U,01,8," : "U,01,07,");
}

}  // namespace km730s::sim
