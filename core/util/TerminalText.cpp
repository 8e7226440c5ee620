/*
 * Copies text through one character at a time, replacing what a terminal could act on with a
 * visible escape. The decoder judges the bytes at each position, and its length result both
 * selects the branch and says how far to advance.
 */
#include "util/TerminalText.h"

#include <cstdio>

namespace km730s {
namespace {

// The code point and length of the valid UTF-8 sequence at text[i]; length 0
// when the bytes there are not UTF-8 (stray, cut, overlong, surrogate).
struct Utf8Char {
  unsigned code = 0;
  std::size_t length = 0;
};

Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = 0;
  unsigned minimum = 0, code = 0;
  if (lead < 0x80) return {lead, 1};
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, code = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, code = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, code = lead & 0x07u, minimum = 0x10000;
  } else {
    return {};
  }
  if (i + n > text.size()) return {};
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // Overlong forms pass the bit tests and are caught here: E0 80 AF decodes to 0x2F, below the
  // minimum of 0x800.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, n};
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text, i);
    if (c.length == 0) {
      AppendEscape(out, "\\x%02x", static_cast<unsigned char>(text[i]));
      // Skipping one byte only lets the next be judged afresh: E2 41 gives \xe2 and then A.
      ++i;
      continue;
    }
    if (c.code < 0x20 || c.code == 0x7F) {
      AppendEscape(out, "\\x%02x", c.code);
    } else if (c.code >= 0x80 && c.code <= 0x9F) {
      AppendEscape(out, "\\u%04x", c.code);
    } else {
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

}  // namespace km730s
