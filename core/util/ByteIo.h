/*
 * Moves 8-, 16- and 32-bit integers to and from a caller's buffer one byte at a time, so the
 * layout depends on neither the host's byte order nor alignment. No function checks bounds: offset
 * plus the value's width must lie within the buffer.
 */
#pragma once
// Little-endian reads and writes for the byte-exact file records.
#include <cstddef>
#include <cstdint>

namespace km730s {

inline void PutU8(uint8_t* out, std::size_t offset, uint8_t v) { out[offset] = v; }
inline void PutI16(uint8_t* out, std::size_t offset, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  out[offset] = static_cast<uint8_t>(u & 0xFF);
  out[offset + 1] = static_cast<uint8_t>(u >> 8);
}
inline void PutU16(uint8_t* out, std::size_t offset, uint16_t v) { PutI16(out, offset, static_cast<int16_t>(v)); }
inline void PutI32(uint8_t* out, std::size_t offset, int32_t v) {
  // Shifting the unsigned copy keeps negative values well defined: -2 is stored as FE FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

inline uint8_t GetU8(const uint8_t* in, std::size_t offset) { return in[offset]; }
inline uint16_t GetU16(const uint8_t* in, std::size_t offset) {
  return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}
inline int16_t GetI16(const uint8_t* in, std::size_t offset) { return static_cast<int16_t>(GetU16(in, offset)); }
inline int32_t GetI32(const uint8_t* in, std::size_t offset) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace km730s
