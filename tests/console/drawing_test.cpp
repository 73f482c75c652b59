// The colour numbers and the frame that both modes draw with.
#include "console/drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "console/scripted_console.h"

namespace k55 {
namespace {

// Row r, columns from..to (1-based, inclusive).
std::string text(ScriptedConsole& con, int row, int from = 1, int to = 80) {
  // Columns count from 1 and the string from 0: columns 3 to 6 become substr(2, 4).
  return con.screen().row_text(row).substr(from - 1, to - from + 1);
}

// Takes the column first, unlike text, which takes the row first.
uint8_t attr(ScriptedConsole& con, int col, int row) {
  return con.screen().cell(col, row).attr;
}

TEST(Drawing, ColorMapsTheFiveNumbersAndIgnoresOthers) {
  ScriptedConsole con;
  const uint8_t expected[5] = {0x02, 0x03, 0x07, 0x0E, 0x0C};
  for (uint8_t n = 0; n < 5; ++n) {
    color(con, n);
    EXPECT_EQ(con.screen().attr(), expected[n]) << int(n);
  }
  // Runs after the loop above, whose last call left 0x0C: a number past 4 must leave that in
  // force.
  for (uint8_t n : {5, 0xFF}) {
    color(con, n);
    EXPECT_EQ(con.screen().attr(), 0x0C) << int(n);
  }
}

TEST(Drawing, BorderDrawsCornersOverLinesInTheColourInForce) {
  ScriptedConsole con;
  con.screen().set_attr(0x0E);
  // Corners at column 3, row 2 and column 6, row 4: a frame four wide and three high, with two
  // inside columns.
  dispborder(con, 3, 2, 6, 4);
  EXPECT_EQ(text(con, 2, 3, 6), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(text(con, 3, 3, 6), "\xBA  \xBA");
  EXPECT_EQ(text(con, 4, 3, 6), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(attr(con, 3, 2), 0x0E);
  EXPECT_EQ(attr(con, 6, 4), 0x0E);
  EXPECT_EQ(attr(con, 4, 3), 0x07);  // the inside is not touched
  EXPECT_EQ(con.screen().attr(), 0x0E);
}

TEST(Drawing, BorderWithUnorderedCornersDrawsNothing) {
  // Equal x, equal y, falling x, falling y: one unordered axis is enough to draw nothing.
  const struct {
    int16_t x1, y1, x2, y2;
  } cases[] = {{5, 5, 5, 10}, {5, 5, 10, 5}, {10, 5, 5, 10}, {5, 10, 10, 5}};
  for (const auto& c : cases) {
    ScriptedConsole con;
    dispborder(con, c.x1, c.y1, c.x2, c.y2);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(text(con, row), std::string(80, ' ')) << c.x1 << "," << c.y1 << "," << c.x2;
    }
  }
}

}  // namespace
}  // namespace k55
