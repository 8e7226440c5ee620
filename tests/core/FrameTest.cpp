// The message frame, checksum, text helpers and field encodings.
#include <gtest/gtest.h>

#include <string>

#include "link/Frame.h"

namespace km730s {
namespace {

TEST(Crc16, CheckValuesAndTable) {
  EXPECT_EQ(ComputeCrc16("123456789"), 0x4B37);
  // With no input the start value comes back unchanged, also for a null pointer with length zero.
  EXPECT_EQ(ComputeCrc16(""), 0xFFFF);
  EXPECT_EQ(ComputeCrc16(nullptr, 0), 0xFFFF);
  // The checksum covers the start mark and the comma before the digits, so the text passed in must
  // end with that comma.
  EXPECT_EQ(ComputeCrc16("%K,01,00,"), 0x5661);
  // Single bytes from the start value pin table entries 1 and 255.
  const uint8_t one = 0xFE, last = 0x00;  // 0xFFFF ^ byte selects the entry
  // The start value shifted right by eight is 0x00FF, and the result is that value XOR the
  // selected table entry. The byte 0xFE selects entry 0xFF ^ 0xFE = 1, and the byte 0x00 selects
  // entry 255.
  EXPECT_EQ(ComputeCrc16(&one, 1), 0x00FF ^ 0xC0C1);
  EXPECT_EQ(ComputeCrc16(&last, 1), 0x00FF ^ 0x4040);
}

TEST(Crc16, MatchesBitwiseDefinitionOnAllBytes) {
  std::string data;
  // All byte values are in the text, so a function that stopped at a zero byte or sign-extended
  // bytes from 0x80 up would give another result.
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  uint16_t crc = 0xFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    // The bitwise form of the same CRC: shift right, and apply 0xA001 whenever the bit shifted out
    // was set.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  EXPECT_EQ(ComputeCrc16(data), crc);
}

TEST(MessageBuilder, BuildsFramesWithChecksum) {
  EXPECT_EQ(MessageBuilder('K').Field("01").Field("00").Finish(), "%K,01,00,5661#");
  std::string text = "%K,01,00,";
  FinishMessage(text);
  EXPECT_EQ(text, "%K,01,00,5661#");
  // No fields: the checksum follows the letter's comma; every built frame validates.
  const std::string bare = MessageBuilder('Z').Finish();
  EXPECT_EQ(bare.substr(0, 3), "%Z,");
  // Three characters for "%Z,", four checksum digits and the end mark make eight. The inner text
  // is the six between the marks.
  EXPECT_EQ(bare.size(), 8u);
  EXPECT_EQ(ValidateMessage(bare), std::optional<std::string>(bare.substr(1, 6)));
}

TEST(ValidateMessage, AcceptsAndRejects) {
  struct Case {
    const char* text;
    std::optional<std::string> inner;
  };
  // An accepted message comes back without its two marks but with its checksum. The short texts at
  // the end must be refused without reading outside the string.
  const Case cases[] = {
      {"%K,01,00,5661#", "K,01,00,5661"},
      {"%K,01,00,5661", std::nullopt},   // no end mark
      {"K,01,00,5661#", std::nullopt},   // no start mark
      {"%K,01,00,5662#", std::nullopt},  // wrong checksum
      {"%K,01,00,566a#", std::nullopt},  // lower-case digits are not accepted
      {"%K,01,00,5661##", std::nullopt},
      {"", std::nullopt},
      {"%", std::nullopt},
      {"#", std::nullopt},
      {"%#", std::nullopt},
      {"%FFF#", std::nullopt},
      {"%FFFF#", std::nullopt},  // the checksum covers the start mark too
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateMessage(c.text), c.inner) << '"' << c.text << '"';
}

TEST(ValidateMessage, LowerCaseOfCorrectChecksumFails) {
  std::string message = MessageBuilder('Y').Field("01").Field("0A").Finish();
  // The last five characters are the four checksum digits and the end mark.
  const std::size_t digits = message.size() - 5;
  std::string lower = message;
  bool changed = false;
  for (std::size_t i = digits; i < digits + 4; ++i) {
    if (lower[i] >= 'A' && lower[i] <= 'F') lower[i] = static_cast<char>(lower[i] - 'A' + 'a'), changed = true;
  }
  ASSERT_TRUE(ValidateMessage(message));
  // If the checksum had no letter, the lower-case copy would be identical and the test would prove
  // nothing.
  ASSERT_TRUE(changed) << message;
  EXPECT_FALSE(ValidateMessage(lower)) << lower;
}

// With an odd number of digits the first one stands alone, so "123" gives 01 and 23. A character
// that is not a hex digit counts as zero: "G1" gives 01.
TEST(HexToBytes, Pairs) {
  struct Case {
    const char* hex;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"a", {0x0A}},  {"0C1F", {0x0C, 0x1F}}, {"G1", {0x01}}, {"", {}},
      {"ff", {0xFF}}, {"123", {0x01, 0x23}},  {"zz", {0x00}}, {"C0c1", {0xC0, 0xC1}},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToBytes(c.hex), c.bytes) << c.hex;
}

// "?" matches any one character. The result is an index into the whole text, not relative to the
// start. An empty pattern matches at the start itself, as long as that is not past the end; a
// negative start finds nothing.
TEST(FindPattern, Cases) {
  struct Case {
    const char* text;
    const char* pattern;
    int start;
    int expected;
  };
  const Case cases[] = {
      {"%Z,01,", "%", 0, 0},      {"abc", "abcd", 0, -1}, {"abc", "", 2, 2},      {"a.b", ".", 2, -1},
      {"a1c", "a?c", 0, 0},       {"abc", "a", -1, -1},   {"abc", "", 4, -1},     {"x%S,%Y,", "%Y", 0, 4},
      {"x%S,%Y,", "%", 2, 4},     {"aaab", "aab", 0, 1},   // fallback inside the pattern
      {"abababc", "ababc", 0, 2}, {"acxb", "a?b", 0, -1},  // "?" matching 'c' must not stand in for the 'a' later
      {"acxbaxb", "a?b", 0, 4},   {"xxab", "??b", 0, 1},  {"abcd", "????", 0, 0}, {"192.168.1.88", ".", 4, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindPattern(c.text, c.pattern, c.start), c.expected)
        << '"' << c.text << "\" \"" << c.pattern << "\" " << c.start;
  }
}

TEST(FindPattern, WildcardsAgreeWithDirectSearch) {
  // Every pattern over {a, b, ?} up to length 4 against every text over {a, b} up to length 7.
  auto direct = [](const std::string& t, const std::string& p, std::size_t start) {
    // Adding the pattern length to i, rather than subtracting it from the text length, keeps the
    // unsigned arithmetic from wrapping when the pattern is longer than the text.
    for (std::size_t i = start; i + p.size() <= t.size(); ++i) {
      bool ok = true;
      for (std::size_t k = 0; k < p.size() && ok; ++k) ok = p[k] == '?' || p[k] == t[i + k];
      if (ok) return static_cast<int>(i);
    }
    return -1;
  };
  auto all = [](const std::string& alphabet, int maxLength) {
    std::vector<std::string> out{""};
    // The list grows while it is walked, so it is read by index; an iterator could become invalid
    // at push_back. Strings of full length are not extended, which ends the loop.
    for (std::size_t from = 0; from < out.size(); ++from) {
      if (static_cast<int>(out[from].size()) == maxLength) continue;
      for (char c : alphabet) out.push_back(out[from] + c);
    }
    return out;
  };
  for (const std::string& p : all("ab?", 4)) {
    // The empty pattern has its own rule, pinned in the cases above.
    if (p.empty()) continue;
    for (const std::string& t : all("ab", 7)) {
      for (std::size_t start = 0; start + p.size() <= t.size(); start += 2) {
        ASSERT_EQ(FindPattern(t, p, static_cast<int>(start)), direct(t, p, start)) << t << " " << p << " " << start;
      }
    }
  }
}

// Each part is read as decimal even with leading zeros, so 010 is 10 and not octal 8. Missing or
// unreadable parts become 0, parts after the fourth are dropped, and reading stops at the first
// non-digit: 12x is 12.
TEST(NormalizeAddress, Cases) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"192.168.001.088", "192.168.1.88"},
      {"010.000.000.001", "10.0.0.1"},
      {"127.0.0.1", "127.0.0.1"},
      {"1.2.3", "1.2.3.0"},
      {"", "0.0.0.0"},
      {"a.b.c.d", "0.0.0.0"},
      {"1.2.3.4.5", "1.2.3.4"},
      {"12x.7.8.9", "12.7.8.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeAddress(c.text), c.expected) << c.text;
}

TEST(FieldEncodings, Table) {
  struct Case {
    std::string got, expected;
  };
  // Hex digits are upper case. The number in a name is the width filled up with zeros, or with a
  // space for HexSpace2: 26 becomes "01A" and 5 becomes " 5".
  const Case cases[] = {
      {Hex02(1), "01"},
      {Hex02(200), "C8"},
      {HexPlain(10), "A"},
      {HexSpace2(5), " 5"},
      {HexSpace2(30), "1E"},
      {Hex03(26), "01A"},
      {Hex05(65536), "10000"},
      {Dec(39030), "39030"},
      {Dec02(8), "08"},
      {Dec05(80), "00080"},
      {Address12({192, 168, 1, 5}), "192168001005"},
      {AddressDotted3({192, 168, 1, 88}), "192.168.001.088"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ParseIpv4, AcceptsOnlyFourOctets) {
  std::array<uint8_t, 4> octets{};
  EXPECT_TRUE(ParseIpv4("127.0.0.2", octets));
  EXPECT_EQ(octets, (std::array<uint8_t, 4>{127, 0, 0, 2}));
  // Stricter than NormalizeAddress, which fills up "1.2.3": here an octet above 255, an empty one,
  // one of four digits, or any text before or after the address is refused.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.", "256.1.1.1", "1..2.3", "1.2.3.4x", "0001.2.3.4", " 1.2.3.4"}) {
    EXPECT_FALSE(ParseIpv4(bad, octets)) << bad;
  }
  // Leading zeros do not switch to octal, no digits at all gives 0, and text after the number is
  // ignored.
  EXPECT_EQ(LeadingInt("088"), 88);
  EXPECT_EQ(LeadingInt("x"), 0);
  EXPECT_EQ(LeadingInt("-3a"), -3);
}

}  // namespace
}  // namespace km730s
