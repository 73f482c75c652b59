// The PCF5001 programmer's screen, message line and editing keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "p5001eed/p5001eed.h"
#include "support/rig.h"

namespace k55 {
namespace {

using test::Rig;

// Checks what the programmer draws at the start, its message line, and what keys do to the cursor
// and cells. The key tests compare three views that have to agree: xmode and ymode in the editor,
// the cell arrays in the image, and the text and cursor on the screen. Bit b of array n, counted
// from 1, stands at column 25 + b, row 10 + n. Each test or table case builds a fresh Rig, so no
// edits carry over.
const std::string kLegend = "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT";
const std::string kZeros(38, '0');

std::string digits(const Cells& cells) {
  std::string s;
  for (uint8_t c : cells) s += static_cast<char>('0' + c);
  return s;
}

// A row of 38 zeros with ones at the given bits.
std::string ones_at(std::vector<int> bits) {
  std::string s = kZeros;
  // Bits must be 0 to 37, as the index is not checked. ones_at({0, 2, 3}) gives "1011" followed by
  // 34 zeros; a bit listed twice makes no difference.
  for (int b : bits) s[b] = '1';
  return s;
}

void press_all(Rig& r, const std::vector<uint16_t>& words) {
  // Queues all the words first; the call with an empty list then handles them in order.
  for (uint16_t w : words) r.con.press(w);
  r.keys5001({});
}

TEST(P5001Screen, StartShowsEveryTextAtItsPlaceWithAllCellsZero) {
  Rig r;
  r.start5001();
  EXPECT_EQ(r.text(3, 25, 53), "- PCF5001 EEPROM PROGRAMMER -");
  EXPECT_EQ(r.text(9, 16, 55), "         0         1         2         3");
  EXPECT_EQ(r.text(10, 16, 62), "Bit    : 01234567890123456789012345678901234567");
  for (int row = 11; row <= 13; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(r.text(row, 16, 24), "Array " + std::to_string(row - 10) + ": ");
    EXPECT_EQ(r.text(row, 25, 62), kZeros);
    EXPECT_EQ(r.text(row, 63, 78), std::string(16, ' '));
  }
  EXPECT_EQ(r.text(15, 2, 15), std::string(14, ' '));
  EXPECT_EQ(r.text(15, 16, 66), kLegend);
  EXPECT_EQ(r.text(15, 67, 78), std::string(12, ' '));
  // The frame's corners and sides.
  for (auto [col, row] : {std::pair{1, 1}, {79, 1}, {1, 25}, {79, 25}, {1, 12}, {40, 25}}) {
    // Asks only that something is drawn there, so the frame's characters may change without
    // breaking the test. The right side is column 79, not 80.
    EXPECT_NE(r.con.screen().cell(col, row).ch, ' ') << col << "," << row;
  }
  EXPECT_EQ(r.cursor_col(), 25);
  EXPECT_EQ(r.cursor_row(), 11);
  EXPECT_EQ(r.sys.ed.work, Work::Navigation);
  EXPECT_EQ(r.sys.ed.commode, Step::Seen);
}

TEST(P5001Screen, StartClearsCellsLeftFromBefore) {
  Rig r;
  // Leaves cells and a position behind on purpose. The start has to reset both, and the screen
  // must show the cleared cells rather than the old ones.
  r.sys.img.rarray2.fill(1);
  r.sys.ed.xmode = 9;
  r.sys.ed.ymode = 2;
  r.start5001();
  EXPECT_EQ(digits(r.sys.img.rarray2), kZeros);
  EXPECT_EQ(r.text(12, 25, 62), kZeros);
  EXPECT_EQ(r.sys.ed.xmode, 0);
  EXPECT_EQ(r.sys.ed.ymode, 0);
}

TEST(P5001Screen, NeverSetsColours) {
  Rig r;
  // Set before the start, so text, frame and cleared areas alike must take over the attribute in
  // force. One colour set anywhere would show up in the scan of all 25 by 80 cells.
  r.sys.screen().set_attr(0x1E);
  r.start5001();
  // The Right clears the read's result and the Left the write's, so F1 and Esc are really acted
  // on. The run thus passes through both commands and ends on the exit question.
  r.keys5001({key::One, key::Space, key::Down, key::F2, key::Right, key::F1, key::Left, key::Esc});
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(r.attr(col, row), 0x1E) << col << "," << row;
  }
  EXPECT_EQ(r.sys.screen().attr(), 0x1E);
}

TEST(P5001Screen, MessageLineShowsEachMessageAtColumn16OverAClearedLine) {
  struct Case {
    uint8_t commsg;
    std::string text;
  };
  // The last three values have no text and must leave the line blank, not keep the old message.
  const Case cases[] = {
      {1, kLegend},
      {2, "Exit? (Y/N)"},
      {3, "Read from PCF5001..."},
      {4, "Write to PCF5001..."},
      {5, "Verifying..."},
      {6, "No power supply error!"},
      {0, ""},
      {7, ""},
      {0xFF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.commsg});
    Rig r;
    r.start5001();
    r.sys.screen().move(2, 15);
    // Fills columns 2 to 80. What is left of an x after the message shows exactly which columns
    // were cleared: 2 to 78 must be, 79 and 80 must not.
    r.sys.screen().write(std::string(79, 'x'));
    dispcommsg5001(r.sys, static_cast<Msg5001>(c.commsg));
    std::string expected = std::string(14, ' ') + c.text;
    // Pads to 77 characters, the width of columns 2 to 78.
    expected.resize(77, ' ');
    EXPECT_EQ(r.text(15, 2, 78), expected);
    // The frame's columns are not the message line's.
    EXPECT_EQ(r.text(15, 79, 80), "xx");
  }
}

// Each case starts on bit 0 of array 1 with every cell 0.
struct KeyCase {
  const char* name;
  std::vector<uint16_t> keys;
  // The expected end position: xmode is the bit, 0 to 37, and ymode the array less one, 0 to 2.
  int xmode, ymode;
  std::string array1, array2, array3;
};

TEST(P5001Keys, MoveWrapAndSetCells) {
  std::vector<uint16_t> right38(38, key::Right);
  // The longer cases can be traced by hand. In "0 clears the cell and moves on", two 1s set bits 0
  // and 1 and leave the cursor on 2, two Lefts bring it to 0, and the 0 clears bit 0 and steps to
  // 1, so only bit 1 stays set.
  const KeyCase cases[] = {
      {"Right", {key::Right}, 1, 0, kZeros, kZeros, kZeros},
      {"Left from bit 0 wraps to 37", {key::Left}, 37, 0, kZeros, kZeros, kZeros},
      {"Right from bit 37 wraps to 0", {key::Left, key::Right}, 0, 0, kZeros, kZeros, kZeros},
      {"38 times Right comes round", right38, 0, 0, kZeros, kZeros, kZeros},
      {"Up from array 1 wraps to 3", {key::Up}, 0, 2, kZeros, kZeros, kZeros},
      {"Down from array 3 wraps to 1", {key::Up, key::Down}, 0, 0, kZeros, kZeros, kZeros},
      {"Down, Down", {key::Down, key::Down}, 0, 2, kZeros, kZeros, kZeros},
      {"Up keeps the bit", {key::Right, key::Right, key::Up}, 2, 2, kZeros, kZeros, kZeros},
      {"1 sets the cell and moves on", {key::One}, 1, 0, ones_at({0}), kZeros, kZeros},
      {"keypad 1", {key::Down, key::PadOne}, 1, 1, kZeros, ones_at({0}), kZeros},
      {"1 on bit 37 wraps on the same array",
       {key::Up, key::Left, key::One},
       0,
       2,
       kZeros,
       kZeros,
       ones_at({37})},
      {"0 clears the cell and moves on",
       {key::One, key::One, key::Left, key::Left, key::Zero},
       1,
       0,
       ones_at({1}),
       kZeros,
       kZeros},
      {"keypad 0", {key::One, key::Left, key::PadZero}, 1, 0, kZeros, kZeros, kZeros},
      {"0 on bit 37 wraps",
       {key::Left, key::One, key::Left, key::Zero},
       0,
       0,
       kZeros,
       kZeros,
       kZeros},
      {"Space sets a 0 and stays", {key::Right, key::Space}, 1, 0, ones_at({1}), kZeros, kZeros},
      {"Space twice restores", {key::Space, key::Space}, 0, 0, kZeros, kZeros, kZeros},
      {"Space clears a 1", {key::One, key::Left, key::Space}, 0, 0, kZeros, kZeros, kZeros},
      {"typing a row",
       {key::Down, key::One, key::Zero, key::One, key::One},
       4,
       1,
       kZeros,
       ones_at({0, 2, 3}),
       kZeros},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.start5001();
    press_all(r, c.keys);
    EXPECT_EQ(r.sys.ed.xmode, c.xmode);
    EXPECT_EQ(r.sys.ed.ymode, c.ymode);
    EXPECT_EQ(r.cursor_col(), 25 + c.xmode);
    EXPECT_EQ(r.cursor_row(), 11 + c.ymode);
    EXPECT_EQ(digits(r.sys.img.rarray1), c.array1);
    EXPECT_EQ(digits(r.sys.img.rarray2), c.array2);
    EXPECT_EQ(digits(r.sys.img.rarray3), c.array3);
    // The screen is checked apart from the image because a key has to update both; a cell changed
    // in only one of them fails here.
    EXPECT_EQ(r.text(11, 25, 62), c.array1);
    EXPECT_EQ(r.text(12, 25, 62), c.array2);
    EXPECT_EQ(r.text(13, 25, 62), c.array3);
    EXPECT_EQ(r.sys.ed.work, Work::Navigation);
  }
}

TEST(P5001Keys, OtherKeysDoNothingButPlaceTheCursor) {
  const uint16_t others[] = {
      0x4F00,  // keypad 1 with NumLock off (End)
      0x5200,  // keypad 0 with NumLock off (Insert)
      0x0332,  // 2
      0x0221,  // Shift-1
      key::F3,  key::F4,        key::PgUp, key::PgDn, key::Enter,
      key::Tab, key::Backspace, key::Y,    0x1E61,  // a, folded to A
      0x0000,
  };
  for (uint16_t word : others) {
    SCOPED_TRACE(word);
    Rig r;
    r.start5001();
    // Starts away from bit 0 of array 1, so a key that wrongly reset the position would be
    // noticed.
    r.keys5001({key::Right, key::Down});
    // Moves the screen's cursor without telling the editor. The ignored key must put it back at
    // column 25 + 1, row 11 + 1.
    r.sys.screen().move(1, 1);
    r.keys5001({word});
    EXPECT_EQ(r.sys.ed.xmode, 1);
    EXPECT_EQ(r.sys.ed.ymode, 1);
    EXPECT_EQ(r.cursor_col(), 26);
    EXPECT_EQ(r.cursor_row(), 12);
    EXPECT_EQ(r.sys.ed.work, Work::Navigation);
    EXPECT_EQ(r.sys.ed.commode, Step::Seen);
    for (int row = 11; row <= 13; ++row) EXPECT_EQ(r.text(row, 25, 62), kZeros);
    EXPECT_EQ(r.text(15, 16, 66), kLegend);
  }
}

}  // namespace
}  // namespace k55
