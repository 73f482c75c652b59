/*
 * Feeds key words to the editor through a Rig and checks what they leave in the record, on the
 * screen and in the cursor position. Tests that use a Rig call start() first, usually move to a
 * field with at(), then send keys and read the results back. folders() writes the record directly,
 * so it has to run before the key press whose folder rules are tested. The step routines are
 * called on plain bytes without a Rig.
 */
#include "editor/fieldedit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "editor/fieldmap.h"
#include "support/mode_print.h"
#include "support/rig.h"

namespace k55 {
namespace {

using test::Rig;

// Puts the cursor on a field as navigation would leave it.
void at(Rig& r, Mode mode, int submode = 0) {
  // Modes from HelloMsg on lie on the second page, so a real PgDn brings it up before the mode is
  // overwritten; setting the mode alone would leave the first page on screen. No key is sent for
  // the opposite direction.
  if (mode >= Mode::HelloMsg && r.sys.ed.mode < Mode::HelloMsg) r.keys({key::PgDn});
  r.sys.ed.mode = mode;
  r.sys.ed.submode = static_cast<uint8_t>(submode);
  r.sys.ed.digit = 0;
  locate(r.sys);
}

void expect_cursor(const Rig& r, int col, int row) {
  EXPECT_EQ(r.cursor_col(), col);
  EXPECT_EQ(r.cursor_row(), row);
}

// Copies every byte of the record, so a comparison also catches a change in a field the test does
// not name.
std::vector<uint8_t> bytes_of(const Record& rec) {
  const auto* p = reinterpret_cast<const uint8_t*>(&rec);
  return {p, p + sizeof rec};
}

// Folders with these lengths from folder 0 on (01 after them), the first `active` of them active.
void folders(Record& rec, std::vector<int> lengths, int active) {
  for (int j = 0; j < 12; ++j) {
    const int len = j < static_cast<int>(lengths.size()) ? lengths[j] : 1;
    // Lengths are two decimal characters, so 5 becomes "05" and values must stay within 0 to 99.
    rec.pubbox[j].length[0] = static_cast<char>('0' + len / 10);
    rec.pubbox[j].length[1] = static_cast<char>('0' + len % 10);
    rec.pubbox[j].active = j < active ? 0 : 1;
  }
}

int total_active(const Record& rec) {
  int s = 0;
  for (const Structpbox& f : rec.pubbox) {
    // Active folders form an unbroken run from folder 0, so the first inactive one ends the sum:
    // lengths 40, 40, 15 and 10 with three active give 95.
    if (f.active != 0) break;
    s += (f.length[0] - '0') * 10 + (f.length[1] - '0');
  }
  return s;
}

// The maximum is the highest value allowed, not a count: with max 4, 3 steps to 4 and 4 returns to
// 0. For ror_smoddig 'R' moves up and 'L' down, and another letter such as 'X' leaves the position
// alone.
TEST(StepRoutines, ToggleAndRotateWrapAtTheirEnds) {
  const struct {
    uint8_t value, max, expected;
  } toggles[] = {{0, 1, 1}, {1, 1, 0}, {3, 4, 4}, {4, 4, 0}, {0, 0, 0}};
  for (const auto& t : toggles) {
    uint8_t v = t.value;
    toggledata(&v, t.max);
    EXPECT_EQ(v, t.expected) << int(t.value) << "/" << int(t.max);
  }
  const struct {
    uint8_t pos, max, lr, expected;
  } steps[] = {{0, 6, 'R', 1},  {6, 6, 'R', 0}, {0, 27, 'L', 27},
               {5, 27, 'L', 4}, {3, 3, 'X', 3}, {41, 41, 'R', 0}};
  for (const auto& s : steps) {
    uint8_t p = s.pos;
    ror_smoddig(&p, s.max, s.lr);
    EXPECT_EQ(p, s.expected) << int(s.pos) << " " << char(s.lr);
  }
}

TEST(Typing, PagerNumbersRunOnToTheNextAddressAndWrap) {
  Rig r;
  r.start();
  r.type("1234567");
  EXPECT_STREQ(r.sys.rec.address[0].pn, "1234567");
  EXPECT_EQ(r.text(5, 17, 23), "1234567");
  EXPECT_EQ(r.attr(23, 5), 0x03);
  expect_cursor(r, 33, 5);
  r.type("123");
  expect_cursor(r, 36, 5);
  EXPECT_STREQ(r.sys.rec.address[1].pn, "1234008");
  // The literals join into 18 digits: four finish address 1, seven fill each of addresses 2 and 3,
  // and the last one wraps the cursor to address 0.
  r.type(
      "4444"
      "3333333"
      "2222222");
  EXPECT_STREQ(r.sys.rec.address[1].pn, "1234444");
  EXPECT_STREQ(r.sys.rec.address[3].pn, "2222222");
  EXPECT_EQ(r.text(5, 65, 71), "2222222");
  expect_cursor(r, 17, 5);
  EXPECT_EQ(r.sys.ed.submode, 0);
}

TEST(Typing, FolderTitlesTakeHexInUpperCaseAndRunOnAcrossTheRows) {
  Rig r;
  r.start();
  // Folder 5 ends the upper row, so its eighth character sends the cursor to folder 6 at the start
  // of the lower row; after folder 11 it returns to folder 0.
  at(r, Mode::FolderTitle, 5);
  r.type("abcdef09");
  EXPECT_STREQ(r.sys.rec.pubbox[5].title, "ABCDEF09");
  EXPECT_EQ(r.text(14, 62, 69), "ABCDEF09");
  expect_cursor(r, 17, 19);
  EXPECT_EQ(r.sys.ed.submode, 6);
  at(r, Mode::FolderTitle, 11);
  r.type("12345678");
  expect_cursor(r, 17, 14);
  EXPECT_EQ(r.sys.ed.submode, 0);
}

TEST(Typing, TonesAndHelloMessageReturnToTheirFirstCharacter) {
  // Each typed string has exactly the field's length, 4 for tones and 28 for the hello message, so
  // its last character brings the cursor back to the first.
  const struct {
    Mode mode;
    const char* typed;
    int col, row;
  } cases[] = {
      {Mode::MsgToneA, "1234", 23, 5},    {Mode::MsgToneB, "1234", 60, 5},
      {Mode::MsgToneD, "abcd", 60, 6},    {Mode::PowTone, "0000", 23, 7},
      {Mode::LowCellTone, "ffff", 60, 7}, {Mode::HelloMsg, "0123456789ABCDEF0123456789AB", 23, 4}};
  for (const auto& c : cases) {
    Rig r;
    r.start();
    at(r, c.mode);
    r.type(c.typed);
    std::string shown = c.typed;
    for (char& ch : shown) ch = static_cast<char>(std::toupper(ch));
    EXPECT_EQ(std::string(field_of(r.sys.rec, c.mode, 0).text), shown) << c.mode;
    EXPECT_EQ(r.text(c.row, c.col, c.col + static_cast<int>(shown.size()) - 1), shown);
    expect_cursor(r, c.col, c.row);
  }
}

// The first digit clears the rest: "2" gives 200, then "25" gives 250. A result above 255 resets
// the value and the cursor, so "3" fails at once as 300. In "2551" the field is full after 255,
// and the 1 starts a new value, 100.
TEST(Typing, LcdHoldTimeStartsFromZeroAndFallsBackAboveTheRange) {
  const struct {
    const char* typed;
    const char* value;
    int col;
  } cases[] = {
      {"005", "005", 23}, {"255", "255", 23},  {"256", "000", 23}, {"3", "000", 23},
      {"5", "000", 23},   {"2", "200", 24},    {"25", "250", 25},  {"26", "000", 23},
      {"1", "100", 24},   {"2551", "100", 24},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    at(r, Mode::LcdHoldTime);
    r.type(c.typed);
    EXPECT_STREQ(r.sys.rec.lcdholdtime, c.value) << c.typed;
    EXPECT_EQ(r.text(8, 23, 25), c.value) << c.typed;
    EXPECT_EQ(r.attr(23, 8), 0x03);
    expect_cursor(r, c.col, 8);
  }
}

// Each digit is clamped at once to 08 to 63 together with its neighbour, which starts as 3. Thus
// "9" makes 93 and becomes 63, and the 0 of "90" then gives 60. The cursor advances even when the
// value was clamped.
TEST(Typing, LcdContrastBaseClampsTheFirstDigitWithTheOldSecond) {
  const struct {
    const char* typed;
    const char* value;
    int col;
  } cases[] = {
      {"9", "63", 61},  {"90", "60", 60}, {"0", "08", 61},  {"05", "08", 60},
      {"09", "09", 60}, {"1", "13", 61},  {"6", "63", 61},  {"64", "63", 60},
      {"79", "63", 60}, {"08", "08", 60}, {"63", "63", 60},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    at(r, Mode::LcdContBase);
    r.type(c.typed);
    EXPECT_STREQ(r.sys.rec.lcdcontbase, c.value) << c.typed;
    EXPECT_EQ(r.text(11, 60, 61), c.value) << c.typed;
    expect_cursor(r, c.col, 11);
  }
}

TEST(Typing, ChannelFrequencyTakesDigitsSpaceAndFullStop) {
  Rig r;
  r.start();
  at(r, Mode::ChannelFreq);
  r.type("152");
  r.keys({key::FullStop});
  r.type("6500");
  EXPECT_STREQ(r.sys.rec.channelfreq, "152.6500");
  EXPECT_EQ(r.text(16, 60, 67), "152.6500");
  expect_cursor(r, 60, 16);
  // Space is a character in this field and replaces the 1; the other three keys are refused, so
  // the cursor moves by one column.
  r.keys({key::Space, key::Enter, 0x1E41 /* A */, 0x532E /* keypad full stop */});
  EXPECT_STREQ(r.sys.rec.channelfreq, " 52.6500");
  expect_cursor(r, 61, 16);
}

TEST(Typing, FolderLengthIsCorrectedAfterItsSecondDigit) {
  Rig r;
  r.start();
  at(r, Mode::FolderLength, 2);
  // After one digit the old 1 still follows the 4; correction waits until both digits are typed.
  r.type("4");
  EXPECT_STREQ(r.sys.rec.pubbox[2].length, "41");
  r.type("0");
  EXPECT_STREQ(r.sys.rec.pubbox[2].length, "40");
  EXPECT_EQ(r.text(15, 35, 36), "40");
  expect_cursor(r, 35, 15);
  r.type("00");
  EXPECT_STREQ(r.sys.rec.pubbox[2].length, "01");  // the folder under the cursor keeps a length
  EXPECT_EQ(r.text(15, 35, 36), "01");
  EXPECT_EQ(r.sys.ed.mode, Mode::FolderLength);
  EXPECT_EQ(r.sys.ed.submode, 2);
}

TEST(Choices, EveryWhiteSpaceKeyStepsAndWraps) {
  Rig r;
  r.start();
  at(r, Mode::UrgCallType);
  // Values are padded to seven characters so that a short one covers DISABLE; without the padding,
  // A would leave AISABLE on screen.
  const char* const run[] = {"A      ", "B      ", "C      ", "D      ", "DISABLE", "A      "};
  const uint16_t keys[] = {key::Space,          key::Enter, key::Tab,
                           0x240A /* Ctrl+J */, key::Space, key::Space};
  for (int k = 0; k < 6; ++k) {
    r.keys({keys[k]});
    EXPECT_EQ(r.text(14, 23, 29), run[k]) << k;
    EXPECT_EQ(r.attr(23, 14), 0x02);
    expect_cursor(r, 23, 14);
  }
  EXPECT_EQ(r.con.screen().attr(), 0x03);
}

TEST(Choices, EachTableCyclesThroughItsValues) {
  const struct {
    Mode mode;
    int submode, length;
    const char* after_one;
  } cases[] = {
      {Mode::MsgType, 0, 2, "PUBLIC "},
      {Mode::MsgType, 3, 2, "PRIVATE"},
      {Mode::PnEnable, 1, 2, "INACTIVE"},
      {Mode::DispTypeA, 0, 4, "TONE    "},
      {Mode::DispTypeB, 1, 4, "TONE    "},
      {Mode::DispTypeC, 2, 4, "TONE    "},
      {Mode::DispTypeD, 3, 4, "TONE    "},
      {Mode::AlertTime, 0, 4, "32"},
      {Mode::SyncDelay, 0, 5, "120"},
      {Mode::NumChar, 0, 2, "0-9,ABCDE`SP'   "},
      {Mode::Gbcns, 0, 2, "GB "},
      {Mode::RemindAlt, 0, 2, "DISABLE"},
      {Mode::UrgCallType, 0, 5, "A      "},
      {Mode::DateFormat, 0, 2, "MM/DD/YY"},
      {Mode::PubCallNo, 0, 2, "INVISIBLE"},
      {Mode::PboxMode, 0, 2, "DISCONTINUOUS"},
      {Mode::MsgDispTime, 0, 4, "04"},
      {Mode::LowCellDelay, 0, 2, "00"},
      {Mode::BaudRate, 0, 2, "512 "},
      {Mode::ChiDecode, 0, 2, "[COLUMN,ROW]"},
      {Mode::RepeatCall, 0, 3, "CT DEPENDENT  "},
      {Mode::MenuModf, 0, 2, "ENGLISH"},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    at(r, c.mode, c.submode);
    const Place p = field_place(c.mode, c.submode, 0);
    const int width = static_cast<int>(std::strlen(c.after_one));
    const std::string first = r.text(p.row, p.col, p.col + width - 1);
    r.keys({key::Space});
    EXPECT_EQ(r.text(p.row, p.col, p.col + width - 1), c.after_one) << c.mode;
    // Presses 2 to length - 1 must not show the first text again, and the press after them must:
    // with length 5, presses 2 to 4 differ and the fifth returns. A length of 2 skips the loop.
    for (int k = 2; k < c.length; ++k) {
      r.keys({key::Space});
      EXPECT_NE(r.text(p.row, p.col, p.col + width - 1), first) << c.mode << " after " << k;
    }
    r.keys({key::Space});
    EXPECT_EQ(r.text(p.row, p.col, p.col + width - 1), first) << c.mode;
    expect_cursor(r, p.col, p.row);
  }
}

TEST(Fields, KeysAFieldDoesNotTakeChangeNothing) {
  // Key words hold the scan code in the high byte and the character in the low one. Alt+A and F10
  // have a zero character, while the keypad full stop is refused despite its character, so the
  // character alone does not decide.
  const struct {
    Mode mode;
    uint16_t word;
  } cases[] = {
      {Mode::Pn, 0x1E41 /* A */},
      {Mode::Pn, key::Space},
      {Mode::Pn, key::Enter},
      {Mode::MsgType, key::One},
      {Mode::PnEnable, 0x1E41},
      {Mode::FolderTitle, 0x2247 /* G */},
      {Mode::FolderTitle, key::Backspace},
      {Mode::FolderTitle, key::Space},
      {Mode::FolderLength, 0x1E41},
      {Mode::FolderActive, key::One},
      {Mode::HelloMsg, 0x2247},
      {Mode::MsgToneA, 0x1E00 /* Alt+A */},
      {Mode::LcdHoldTime, 0x2146 /* F */},
      {Mode::AlertTime, key::Zero},
      {Mode::LcdContBase, 0x3042 /* B */},
      {Mode::ChannelFreq, 0x1E41},
      {Mode::ChannelFreq, key::Enter},
      {Mode::ChannelFreq, 0x532E /* keypad . */},
      {Mode::PowTone, 0x4400 /* F10 */},
      {Mode::PboxMode, key::One},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    at(r, c.mode);
    // Both snapshots are taken after at(), whose PgDn may redraw the page.
    const std::vector<uint8_t> before = bytes_of(r.sys.rec);
    std::vector<std::string> screen;
    for (int row = 1; row <= 25; ++row) screen.push_back(r.text(row));
    r.keys({c.word});
    EXPECT_EQ(bytes_of(r.sys.rec), before) << c.mode << " " << std::hex << c.word;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(r.text(row), screen[row - 1]) << c.mode;
    const Place p = field_place(c.mode, 0, 0);
    expect_cursor(r, p.col, p.row);
    EXPECT_EQ(r.sys.ed.work, Work::Navigation);
  }
}

TEST(FolderActive, ActivationTakesTheRoomLeftUpToOneHundred) {
  Rig r;
  r.start();
  // The three active folders hold 40 + 40 + 15 = 95, so the fourth gets the 5 left instead of its
  // 10.
  folders(r.sys.rec, {40, 40, 15, 10}, 3);
  at(r, Mode::FolderActive, 3);
  r.keys({key::Space});
  EXPECT_STREQ(r.sys.rec.pubbox[3].length, "05");
  EXPECT_EQ(r.sys.rec.pubbox[3].active, 0);
  EXPECT_EQ(r.text(15, 44, 45), "05");
  EXPECT_EQ(r.text(16, 44, 51), "ACTIVE  ");
  expect_cursor(r, 44, 16);
}

TEST(FolderActive, ActivationThatFitsKeepsTheLength) {
  Rig r;
  r.start();
  folders(r.sys.rec, {1, 1, 1, 10}, 3);
  at(r, Mode::FolderActive, 3);
  r.keys({key::Space});
  EXPECT_STREQ(r.sys.rec.pubbox[3].length, "10");
  EXPECT_EQ(r.sys.rec.pubbox[3].active, 0);
  EXPECT_EQ(r.sys.rec.pubbox[4].active, 1);
}

TEST(FolderActive, SwitchingOffAlsoSwitchesOffEveryLaterFolder) {
  Rig r;
  r.start();
  at(r, Mode::FolderActive, 1);
  r.keys({key::Space});
  EXPECT_EQ(r.sys.rec.pubbox[0].active, 0);
  for (int j = 1; j < 12; ++j) EXPECT_EQ(r.sys.rec.pubbox[j].active, 1) << j;
  EXPECT_EQ(r.text(16, 17, 24), "ACTIVE  ");
  EXPECT_EQ(r.text(16, 26, 33), "INACTIVE");
  EXPECT_EQ(r.text(21, 62, 69), "INACTIVE");
  expect_cursor(r, 26, 16);
}

TEST(FolderActive, NothingSwitchesBehindAnInactiveFolder) {
  Rig r;
  r.start();
  // Folders 0 to 3 are active, so activating folder 5 would leave a gap at folder 4.
  folders(r.sys.rec, {}, 4);
  at(r, Mode::FolderActive, 5);
  const std::vector<uint8_t> before = bytes_of(r.sys.rec);
  r.keys({key::Space});
  EXPECT_EQ(bytes_of(r.sys.rec), before);
}

TEST(FolderActive, NoRoomOrNoLengthLeavesTheFolderInactive) {
  {
    Rig r;
    r.start();
    // 50 + 50 leaves no room, and the folder keeps its 10 rather than being cut to 00.
    folders(r.sys.rec, {50, 50, 10}, 2);
    at(r, Mode::FolderActive, 2);
    r.keys({key::Space});
    EXPECT_EQ(r.sys.rec.pubbox[2].active, 1);
    EXPECT_STREQ(r.sys.rec.pubbox[2].length, "10");
  }
  {
    Rig r;
    r.start();
    // There is room here, but a length of 00 cannot be activated. The first press merely mends it
    // to 01, and the second one activates the folder.
    folders(r.sys.rec, {1, 1, 1, 0}, 3);
    at(r, Mode::FolderActive, 3);
    r.keys({key::Space});
    EXPECT_EQ(r.sys.rec.pubbox[3].active, 1);
    EXPECT_STREQ(r.sys.rec.pubbox[3].length, "01");  // mended by the folder correction
    EXPECT_EQ(r.text(15, 44, 45), "01");
    r.keys({key::Space});
    EXPECT_EQ(r.sys.rec.pubbox[3].active, 0);
  }
}

// Folders read from a pager may already exceed the total: activation must not
// write a negative room, and the folder rules hold afterwards.
TEST(FolderActive, TotalAlreadyAboveOneHundredActivatesNothing) {
  Rig r;
  r.start();
  // 120 is already in use, so the room works out at 100 - 120 = -20, which has no two-digit form.
  folders(r.sys.rec, {60, 60, 10}, 2);
  at(r, Mode::FolderActive, 2);
  r.keys({key::Space});
  EXPECT_EQ(r.sys.rec.pubbox[2].active, 1);
  EXPECT_STREQ(r.sys.rec.pubbox[2].length, "10");
  EXPECT_LE(total_active(r.sys.rec), 100);
}

}  // namespace
}  // namespace k55
