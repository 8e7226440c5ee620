#pragma once
// The firmware transfer's messages and stream: the image followed by its
// CRC-16/MODBUS (high byte first), cut into zero-padded 1024-byte blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/UdpSocket.h"

namespace km730s {

constexpr std::size_t kUpdateBlockBytes = 1024;
constexpr std::size_t kUpdatePieceBytes = 256;
constexpr uint32_t kMaxUpdateBlocks = 4095;    // what "%03X" can carry
constexpr uint32_t kMaxUpdateBytes = 1048575;  // what "%05X" can carry
constexpr int kUpdateCode = 8;

using UpdateBlock = std::array<uint8_t, kUpdateBlockBytes>;

// N = ceil(L / 1024): the blocks that hold image bytes.
uint32_t DataBlockCount(std::size_t imageBytes);

// Why an image cannot be sent, or nothing when it can.
std::optional<std::string> RefuseImageSize(std::size_t imageBytes);

// N blocks, or N + 1 when the checksum does not fit after the last image
// byte; none for an empty image.
std::vector<UpdateBlock> BuildTransferBlocks(std::span<const uint8_t> image);

std::string BuildUpdateStart(uint32_t blocks, uint32_t bytes, const Ipv4& local, uint16_t port);
std::string BuildUpdateBlock(uint32_t number, const UpdateBlock& block);
std::string BuildUpdateEnd();

// The message as 256-byte datagrams, the last padded with NUL bytes.
std::vector<std::string> SplitIntoPieces(std::string_view message);

// The end reply counts when, from its "%U" on, positions 6 and 7 read 8.
bool UpdateEndAccepted(std::string_view replyText);

}  // namespace km730s
