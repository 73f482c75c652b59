#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace k55 {
namespace {

TEST(Cp437, GlyphsOfTheScreen) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'},
      {0xCC, U'╠'}, {0xB9, U'╣'}, {0xC4, U'─'}, {0xC7, U'╟'}, {0xB6, U'╢'}, {0x18, U'↑'},
      {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x00, U' '}, {0x01, U'☺'}, {0x7F, U'⌂'},
      {0x41, U'A'}, {0x7E, U'~'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xE1, U'ß'}, {0xFE, U'■'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << std::hex << int(c.byte);
  }
}

// Every byte but 0x00 has a glyph of its own, and none is a control character
// that would move the terminal's cursor instead of showing something.
TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b <= 0xFF; ++b) {
    char32_t g = cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << std::hex << b;
    EXPECT_TRUE(seen.insert(g).second) << "glyph of 0x" << std::hex << b << " repeated";
  }
}

}  // namespace
}  // namespace k55
