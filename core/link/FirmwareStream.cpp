/*
 * Builds the messages of a firmware update and judges the end reply. BuildTransferBlocks cuts
 * image plus checksum into blocks, BuildUpdateBlock writes one block as a framed hex message, and
 * SplitIntoPieces cuts that message into datagrams. The functions keep no state; the order of
 * sending is up to the caller.
 */
#include "link/FirmwareStream.h"

#include <algorithm>

#include "link/Frame.h"

namespace km730s {

uint32_t DataBlockCount(std::size_t imageBytes) {
  // Rounds up: 1024 bytes give 1 block, 1025 give 2 and 0 give 0.
  return static_cast<uint32_t>((imageBytes + kUpdateBlockBytes - 1) / kUpdateBlockBytes);
}

std::optional<std::string> RefuseImageSize(std::size_t imageBytes) {
  if (imageBytes > kMaxUpdateBytes) {
    return "the image has " + std::to_string(imageBytes) + " bytes; the start message can announce at most " +
           std::to_string(kMaxUpdateBytes);
  }
  if (DataBlockCount(imageBytes) > kMaxUpdateBlocks) {
    return "the image needs " + std::to_string(DataBlockCount(imageBytes)) +
           " blocks; the start message can announce at most " + std::to_string(kMaxUpdateBlocks);
  }
  return std::nullopt;
}

std::vector<UpdateBlock> BuildTransferBlocks(std::span<const uint8_t> image) {
  if (image.empty()) return {};
  std::vector<uint8_t> stream(image.begin(), image.end());
  const uint16_t crc = ComputeCrc16(image.data(), static_cast<uint32_t>(image.size()));
  stream.push_back(static_cast<uint8_t>(crc >> 8));
  stream.push_back(static_cast<uint8_t>(crc & 0xFF));
  // With 1022 image bytes the checksum still fits in one block; with 1023 its low byte alone opens
  // a second.
  std::vector<UpdateBlock> blocks((stream.size() + kUpdateBlockBytes - 1) / kUpdateBlockBytes);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    blocks[k].fill(0);
    const std::size_t begin = k * kUpdateBlockBytes;
    const std::size_t end = std::min(stream.size(), begin + kUpdateBlockBytes);
    std::copy(stream.begin() + static_cast<long>(begin), stream.begin() + static_cast<long>(end), blocks[k].begin());
  }
  return blocks;
}

std::string BuildUpdateStart(uint32_t blocks, uint32_t bytes, const Ipv4& local, uint16_t port) {
  return MessageBuilder('S')
      .Field("01")
      .Field(Dec02(kUpdateCode))
      .Field(Hex03(blocks))
      .Field(Hex05(bytes))
      .Field(Address12(local))
      .Field(Dec(port))
      .Finish();
}

std::string BuildUpdateBlock(uint32_t number, const UpdateBlock& block) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * kUpdateBlockBytes);
  // High half first, so 0x3F becomes "3F" and a block becomes 2048 characters.
  for (uint8_t b : block) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return MessageBuilder('T').Field("01").Field(Dec02(kUpdateCode)).Field(Hex03(number)).Field(hex).Finish();
}

std::string BuildUpdateEnd() { return MessageBuilder('U').Field("01").Field(Dec(kUpdateCode)).Finish(); }

std::vector<std::string> SplitIntoPieces(std::string_view message) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < message.size(); at += kUpdatePieceBytes) {
    std::string piece(message.substr(at, kUpdatePieceBytes));
    // A block message has 2067 characters: eight full pieces and a ninth with 19 characters and
    // 237 NULs.
    piece.resize(kUpdatePieceBytes, '\0');
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

bool UpdateEndAccepted(std::string_view replyText) {
  const int at = FindPattern(replyText, "%U", 0);
  if (at < 0) return false;
  const std::string_view from = replyText.substr(static_cast<std::size_t>(at));
  // In "%U,01,8," the code stands at position 6. Reading two characters accepts "8," as well as
  // "08", since LeadingInt stops at the comma.
  if (from.size() < 7) return false;
  return LeadingInt(from.substr(6, 2)) == kUpdateCode;
}

}  // namespace km730s
