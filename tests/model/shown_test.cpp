#include "model/shown.h"

#include <gtest/gtest.h>

#include <string>

namespace k55 {
namespace {

TEST(Shown, WritesWhatATerminalWouldActOnAsHex) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"2005000", "2005000"},
      {"2005000\033[2J\033]0;PWNED\007", "2005000\\x1B[2J\\x1B]0;PWNED\\x07"},
      {"\xEF\xBB\xBF"
       "2006064",
       "\\xEF\\xBB\\xBF2006064"},  // Excel's byte-order mark
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},                // the C1 form of ESC [
      {"\xFF\xC3", "\\xFF\\xC3"},      // no UTF-8
      {"caf\xC3\xA9", "caf\xC3\xA9"},  // printable UTF-8 stays
      {"a\\x41", "a\\\\x41"},          // a backslash is told from an escape
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.in), c.out) << c.out;
}

TEST(Shown, ShortensALongTextAndSaysHowLongItWas) {
  const std::string token(10'000'000, '7');
  const std::string out = shown(token);
  EXPECT_EQ(out, std::string(kShownMax, '7') + "... (10000000 bytes)");
  EXPECT_EQ(shown("123456", 4), "1234... (6 bytes)");
  // An escape is never cut in two.
  EXPECT_EQ(shown("\x01\x02", 5), "\\x01\\x02");
}

}  // namespace
}  // namespace k55
