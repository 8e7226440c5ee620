/*
 * Builds and checks the text frames that the link code exchanges, and converts the numbers and
 * addresses inside them. MessageBuilder gathers comma-ended fields and closes them through
 * FinishMessage; ValidateMessage does the reverse check. Both rest on one CRC routine whose table
 * is made at compile time. FindPattern and LeadingInt are the lenient readers for received text,
 * whereas ParseIpv4 is strict.
 */
#include "link/Frame.h"

#include <cstdio>
#include <vector>

namespace km730s {
namespace {

// Each entry is the CRC of one byte value after eight shift steps with the reflected polynomial
// 0xA001. For 1 the steps run A001, F001, D801, CC01, C601, C301, C181, C0C1.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();
// Stops the build if a change to the table code alters the checksum.
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[255] == 0x4040);

// The result must stay below 64 characters, because n is the untruncated length and becomes the
// string's size. The longest use, NormalizeAddress, reaches 43: four numbers of up to ten
// characters and three dots.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Other characters count as 0, so HexToBytes does not reject bad input.
  return 0;
}

// Calls found(index) for every occurrence of a literal pattern in text at or
// after from (prefix-function method, one scan of the text).
template <typename Found>
void ForEachExactMatch(std::string_view text, std::size_t from, std::string_view pattern, Found found) {
  // fail[i] is the length of the longest proper prefix of the pattern that also ends at i; after a
  // mismatch the scan resumes there without stepping back in text.
  std::vector<std::size_t> fail(pattern.size(), 0);
  for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = fail[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    fail[i] = k;
  }
  for (std::size_t i = from, k = 0; i < text.size(); ++i) {
    while (k > 0 && pattern[k] != text[i]) k = fail[k - 1];
    if (pattern[k] == text[i]) ++k;
    if (k == pattern.size()) {
      found(i + 1 - pattern.size());
      // Keeps overlapping matches ("AA" in "AAA" is found at 0 and 1) and brings k back inside the
      // pattern.
      k = fail[k - 1];
    }
  }
}

}  // namespace

uint16_t ComputeCrc16(const uint8_t* data, uint32_t length) {
  uint16_t crc = 0xFFFF;
  // One table lookup replaces eight bit steps. Empty input leaves the start value 0xFFFF.
  for (uint32_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

uint16_t ComputeCrc16(std::string_view text) {
  return ComputeCrc16(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

void FinishMessage(std::string& text) {
  // The checksum covers the text from "%" through the last comma, so it has to be computed before
  // its own digits are appended.
  text += Format("%04X", static_cast<unsigned>(ComputeCrc16(text)));
  text += '#';
}

MessageBuilder::MessageBuilder(char letter) : text_{'%', letter, ','} {}

MessageBuilder& MessageBuilder::Field(std::string_view field) {
  text_.append(field);
  text_ += ',';
  return *this;
}

std::string MessageBuilder::Finish() {
  FinishMessage(text_);
  // Moves the text out, so a builder makes one message.
  return std::move(text_);
}

std::optional<std::string> ValidateMessage(std::string_view text) {
  if (text.size() < 2 || text.front() != '%' || text.back() != '#') return std::nullopt;
  const std::string_view work = text.substr(0, text.size() - 1);  // "%" + inner
  if (work.size() < 4) return std::nullopt;
  const std::string expected = Format("%04X", static_cast<unsigned>(ComputeCrc16(work.substr(0, work.size() - 4))));
  if (work.substr(work.size() - 4) != expected) return std::nullopt;
  // The inner text keeps the letter and the four checksum digits, so callers count columns from
  // the letter as 0.
  return std::string(text.substr(1, text.size() - 2));
}

std::vector<uint8_t> HexToBytes(std::string_view hex) {
  // An odd count gets a leading zero: "ABC" becomes 0x0A, 0xBC.
  std::string text(hex.size() % 2 != 0 ? "0" : "");
  text.append(hex);
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(16 * HexValue(text[i]) + HexValue(text[i + 1])));
  }
  return out;
}

int FindPattern(std::string_view text, std::string_view pattern, int start) {
  if (start < 0 || text.size() < static_cast<std::size_t>(start) + pattern.size()) return -1;
  if (pattern.empty()) return start;
  const auto from = static_cast<std::size_t>(start);
  const std::size_t last = text.size() - pattern.size();  // last position a match can begin
  // A prefix table cannot treat "?" as matching anything (a "?" that matched one
  // text character would later be assumed to equal a literal). So each literal
  // run between the "?"s is searched exactly and a position is a match when
  // every run was found at its offset from it: one linear scan per run.
  std::vector<uint32_t> hits(last - from + 1, 0);
  std::size_t runs = 0;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '?') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < pattern.size() && pattern[j] != '?') ++j;
    ++runs;
    const std::size_t offset = i;
    ForEachExactMatch(text.substr(0, last + j), from + i, pattern.substr(i, j - i), [&](std::size_t at) {
      if (at - offset <= last) ++hits[at - offset - from];
    });
    i = j;
  }
  // The lowest position wins. A pattern of "?" alone has no runs, so it matches at start.
  for (std::size_t p = 0; p < hits.size(); ++p) {
    if (hits[p] == runs) return static_cast<int>(from + p);
  }
  return -1;
}

long LeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits after the ninth significant one are skipped, which keeps the value within a 32-bit
    // long: "12345678901" gives 123456789.
    if (value < 100000000L) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string NormalizeAddress(std::string_view text) {
  // Exactly four parts; whatever follows a fourth dot stays in the last part.
  std::array<long, 4> parts{};
  std::size_t from = 0;
  for (int p = 0; p < 4; ++p) {
    const int dot = p < 3 ? FindPattern(text, ".", static_cast<int>(from)) : -1;
    const std::size_t end = dot < 0 ? text.size() : static_cast<std::size_t>(dot);
    parts[p] = LeadingInt(text.substr(from, end - from));
    if (dot < 0) break;
    from = static_cast<std::size_t>(dot) + 1;
  }
  return Format("%ld.%ld.%ld.%ld", parts[0], parts[1], parts[2], parts[3]);
}

bool ParseIpv4(std::string_view text, std::array<uint8_t, 4>& octets) {
  std::array<uint8_t, 4> out{};
  std::size_t i = 0;
  for (int p = 0; p < 4; ++p) {
    if (p > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    int value = 0, digits = 0;
    // Reads up to four digits, so that "1234" is seen as too long while value stays small.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
      value = value * 10 + (text[i++] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    out[p] = static_cast<uint8_t>(value);
  }
  if (i != text.size()) return false;
  // Written at the very end, so a failed parse leaves the caller's octets as they were.
  octets = out;
  return true;
}

std::string Hex02(unsigned value) { return Format("%02X", value); }
std::string HexPlain(unsigned value) { return Format("%X", value); }
std::string HexSpace2(unsigned value) { return Format("%2X", value); }
// Widths in these encodings are minimums: 4095 gives "FFF", but 4096 gives four digits.
std::string Hex03(unsigned value) { return Format("%03X", value); }
std::string Hex05(unsigned value) { return Format("%05X", value); }
std::string Dec(long value) { return Format("%ld", value); }
std::string Dec02(long value) { return Format("%02ld", value); }
std::string Dec05(long value) { return Format("%05ld", value); }
std::string Address12(const std::array<uint8_t, 4>& o) { return Format("%03d%03d%03d%03d", o[0], o[1], o[2], o[3]); }
std::string AddressDotted3(const std::array<uint8_t, 4>& o) {
  return Format("%03u.%03u.%03u.%03u", unsigned{o[0]}, unsigned{o[1]}, unsigned{o[2]}, unsigned{o[3]});
}

}  // namespace km730s
