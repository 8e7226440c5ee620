// Text from the network as it may be written to a terminal.
#include <gtest/gtest.h>

#include "util/TerminalText.h"

namespace km730s {
namespace {

TEST(TerminalText, EscapesControlsAndStrayBytesKeepsText) {
  struct Case {
    std::string in, out;
  } const cases[] = {
      {"KM-730S", "KM-730S"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},  // UTF-8 passes
      {"a\\b", "a\\b"},
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},  // cursor and title sequences
      {std::string("x\0y", 3), "x\\x00y"},
      {"\r\n\t\x7f", "\\x0d\\x0a\\x09\\x7f"},
      {"\xC2\x9B"
       "31m",
       "\\u009b31m"},                                         // the one-character CSI
      {"\xFF\xC3", "\\xff\\xc3"},                             // stray and cut bytes
      {"\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},  // overlong, surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace km730s
