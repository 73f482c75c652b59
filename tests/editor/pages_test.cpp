/*
 * Checks what the editor draws: both full pages, the message line and the refresh of single
 * fields. Whole pages are compared with golden screens, 25 rows of glyphs with one attribute
 * letter per cell, which expect_screen converts and matches against the rig's console. Other tests
 * call dispcommsg, dispmenu or dispconfig directly on r.sys and read back parts of rows. Besides
 * the cells, the tests pin the cursor and the attribute left current, because later output depends
 * on both. A change to a page's text or colours has to be made in its golden screen too.
 */
#include "editor/pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "support/mode_print.h"
#include "support/rig.h"

namespace k55 {
namespace {

using test::Rig;

// Expected screens: each row as the glyphs shown and one letter per cell for
// its attribute: w 0x07 light grey, c 0x03 cyan, g 0x02 green, r 0x0C light red.
struct GoldenRow {
  // UTF-8, so that the frame can be read in an editor. A box glyph takes three bytes here but one
  // cell on the screen, so the length in bytes means nothing until to_cp437 has run.
  const char* text;
  // Plain ASCII with one letter per cell: index 0 is column 1 and index 79 is column 80. Blank
  // cells have a letter too.
  const char* attrs;
};
using Golden = std::array<GoldenRow, 25>;

// The box-drawing glyphs of the golden rows back to their code-page-437 bytes.
std::string to_cp437(std::string_view utf8) {
  // The glyphs used in the golden rows. One that is missing here is not reported by to_cp437; its
  // UTF-8 bytes are copied as they are, and the length check in expect_screen then catches the
  // row. The two arrows are code points below 0x20, which code page 437 draws as symbols.
  static constexpr struct {
    const char* glyph;
    char byte;
  } kGlyphs[] = {{"═", '\xCD'}, {"║", '\xBA'}, {"╔", '\xC9'}, {"╚", '\xC8'}, {"╗", '\xBB'},
                 {"╝", '\xBC'}, {"╠", '\xCC'}, {"╣", '\xB9'}, {"─", '\xC4'}, {"╟", '\xC7'},
                 {"╢", '\xB6'}, {"↓", '\x19'}, {"↑", '\x18'}};
  std::string out;
  // No step in the loop header, because the advance differs: a known glyph moves i by its whole
  // length, any other byte by one. Near the end substr returns fewer bytes than asked for, which
  // simply fails to match.
  for (size_t i = 0; i < utf8.size();) {
    bool found = false;
    for (const auto& g : kGlyphs) {
      const size_t n = std::strlen(g.glyph);
      if (utf8.substr(i, n) == g.glyph) {
        out.push_back(g.byte);
        i += n;
        found = true;
        break;
      }
    }
    if (!found) out.push_back(utf8[i++]);
  }
  return out;
}

// Turns an attribute into the letter used by the golden rows. Light attributes outside the list
// become '?', which no golden row contains, so an unexpected colour shows up as a mismatch instead
// of passing unnoticed.
char attr_letter(uint8_t attr) {
  switch (attr) {
    case 0x07:
      return 'w';
    case 0x03:
      return 'c';
    case 0x02:
      return 'g';
    case 0x0C:
      return 'r';
    case 0x0E:
      return 'y';
    default:
      return '?';
  }
}

// Builds the 80 letters of one row, column c at index c - 1. attr() takes the column first,
// whereas text() takes the row first.
std::string attr_row(const Rig& r, int row) {
  std::string s;
  for (int col = 1; col <= 80; ++col) s.push_back(attr_letter(r.attr(col, row)));
  return s;
}

// Compares rows 1 to 25 with golden[0] to golden[24]. Text and attributes are separate
// expectations, so a wrong colour and a wrong glyph are reported apart, each with its row number.
void expect_screen(const Rig& r, const Golden& golden) {
  for (int row = 1; row <= 25; ++row) {
    const std::string text = to_cp437(golden[row - 1].text);
    // Guards the golden data, not the program: a row that is not 80 cells after conversion would
    // give confusing mismatches. ASSERT_EQ returns from this helper only, so the calling test goes
    // on with its remaining checks.
    ASSERT_EQ(text.size(), 80u) << "golden row " << row;
    EXPECT_EQ(r.text(row), text) << "row " << row;
    EXPECT_EQ(attr_row(r, row), golden[row - 1].attrs) << "row " << row;
  }
}

// clang-format off
constexpr Golden kPage1 = {{
    {"╔═════════════════════════════════════════════════════════════════════════════╗ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ P.1 [PgDn for P.2]  - KRV55 CONFIGURATION PROGRAMMER -              V07-01  ║ ",
     "wwwwwwwrrrrwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"╠═════════════════════════════════════════════════════════════════════════════╣ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ Address     : [  1  ]         [  2  ]         [  3  ]         [  4  ]       ║ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ PN          : 2004000         2004008         2004016         2004024       ║ ",
     "wwwwwwwwwwwwwwwwcccccccwwwwwwwwwcccccccwwwwwwwwwcccccccwwwwwwwwwcccccccwwwwwwwww"},
    {"║ Message type: PRIVATE         PUBLIC          PUBLIC          PUBLIC        ║ ",
     "wwwwwwwwwwwwwwwwgggggggwwwwwwwwwgggggggwwwwwwwwwgggggggwwwwwwwwwgggggggwwwwwwwww"},
    {"║ Active      : ACTIVE          ACTIVE          ACTIVE          ACTIVE        ║ ",
     "wwwwwwwwwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwww"},
    {"║ Disp. type A: CHINESE         CHINESE         CHINESE         CHINESE       ║ ",
     "wwwwwwwwwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwww"},
    {"║ Disp. type B: CHINESE         CHINESE         CHINESE         CHINESE       ║ ",
     "wwwwwwwwwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwww"},
    {"║ Disp. type C: CHINESE         CHINESE         CHINESE         CHINESE       ║ ",
     "wwwwwwwwwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwww"},
    {"║ Disp. type D: CHINESE         CHINESE         CHINESE         CHINESE       ║ ",
     "wwwwwwwwwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwwwggggggggwwwwwwww"},
    {"╟─────────────────────────────────────────────────────────────────────────────╢ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ Pub. folder : [  0   ] [  1   ] [  2   ] [  3   ] [  4   ] [  5   ]         ║ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ Title       : C6E4F2B0 C6E4F2B1 C6E4F2B2 C6E4F2B3 C6E4F2B4 C6E4F2B5         ║ ",
     "wwwwwwwwwwwwwwwwccccccccwccccccccwccccccccwccccccccwccccccccwccccccccwwwwwwwwwww"},
    {"║ Length      : 01       01       01       01       01       01               ║ ",
     "wwwwwwwwwwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwwwwwwwwwww"},
    {"║ Active      : ACTIVE   ACTIVE   ACTIVE   ACTIVE   ACTIVE   ACTIVE           ║ ",
     "wwwwwwwwwwwwwwwwggggggggwggggggggwggggggggwggggggggwggggggggwggggggggwwwwwwwwwww"},
    {"║                                                                             ║ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ Pub. folder : [  6   ] [  7   ] [  8   ] [  9   ] [  10  ] [  11  ]         ║ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ Title       : C6E4F2B6 C6E4F2B7 C6E4F2B8 C6E4F2B9 C6E4F2AA C6E4F2A3         ║ ",
     "wwwwwwwwwwwwwwwwccccccccwccccccccwccccccccwccccccccwccccccccwccccccccwwwwwwwwwww"},
    {"║ Length      : 01       01       01       01       01       01               ║ ",
     "wwwwwwwwwwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwccwwwwwwwwwwwwwwwww"},
    {"║ Active      : ACTIVE   ACTIVE   ACTIVE   ACTIVE   ACTIVE   ACTIVE           ║ ",
     "wwwwwwwwwwwwwwwwggggggggwggggggggwggggggggwggggggggwggggggggwggggggggwwwwwwwwwww"},
    {"╟──────────────────────────────────────────────────────────────────────────↓──╢ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"╠═════════════════════════════════════════════════════════════════════════════╣ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"║ [SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT ║ ",
     "wrrrrrwwwwwwwrrrrrrwwwwwwwwwrrrrrrwwwwwwwwwrrrrrrwwwwwrrrrrrwwwwwrrrrrrrwwwwwwww"},
    {"╚═════════════════════════════════════════════════════════════════════════════╝ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
}};
// Cells without text differ from page one as well. Column 80 and the inside of the empty rows 19
// to 22 are cyan here, while page one has light grey in column 80 and in its blank row 17. A
// change in how either page clears or fills the screen therefore shows up in the attributes even
// when the text is the same.
constexpr Golden kPage2 = {{
    {"╔═════════════════════════════════════════════════════════════════════════════╗ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc"},
    {"║ P.2 [PgUp for P.1]  - KRV55 CONFIGURATION PROGRAMMER -              V07-01  ║ ",
     "wwwwwwwrrrrwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcwc"},
    {"╠═════════════════════════════════════════════════════════════════════════════╣ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc"},
    {"║ Hello message     : C7D3CCB2B8A0A0A0A0A0A0A0A0A0                            ║ ",
     "wcwwwwwwwwwwwwwwwwwwwcccccccccccccccccccccccccccccccccccccccccccccccccccccccccwc"},
    {"║ Message tone A    : FFFC             Message tone B    : CFFC               ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwccccccccccccccccccccwc"},
    {"║ Message tone C    : CCC0             Message tone D    : CCCC               ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwccccccccccccccccccccwc"},
    {"║ Power on tone     : A000             Low cell tone     : 8000               ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwccccccccccccccccccccwc"},
    {"║ LCD hold time     : 005 sec, RANGE: 1-255 sec / 0: ALWAYS ON                ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwcccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwccccccccccccccccwc"},
    {"║ Alert time        : 16 sec           Msg. display time : 32 sec             ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwggwwwwcccccccccccccwc"},
    {"║ Sync. delay       : 060 sec          Low cell delay    : 16 sec             ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwgggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwggwwwwcccccccccccccwc"},
    {"║ Num. character set: 0-9,`NL'U`SP'-)( LCD contrast base : 43                 ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwggggggggggggggggwwwwwwwwwwwwwwwwwwwwccccccccccccccccccccwc"},
    {"║ Character ROM type: CNS              Baud rate         : 1200               ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwgggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcggggcccccccccccccccwc"},
    {"║ Remind alert      : ENABLE           Chi. decode method: [ROW,COLUMN]       ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwgggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcggggggggggggcccccccwc"},
    {"║ Urgent call type  : DISABLE          Repeat call check : CT INDEPENDENT     ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwgggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwcggggggggggggggcccccwc"},
    {"║ Date format       : DD/MM/YY         Menu language     : CHINESE            ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwcgggggggccccccccccccwc"},
    {"║ Pub. call number  : VISIBLE          Channel frequency : 00000000 MHz       ║ ",
     "wcwwwwwwwwwwwwwwwwwwwwgggggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwccccccccwwwwcccccccwc"},
    {"║ Pub. folder mode  : CONTINUOUS                                              ║ ",
     "wcwwwwwwwwwwwwwwwwwwwcgggggggggggggcccccccccccccccccccccccccccccccccccccccccccwc"},
    {"╟──────────────────────────────────────────────────────────────────────────↑──╢ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc"},
    {"║                                                                             ║ ",
     "wcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwc"},
    {"║                                                                             ║ ",
     "wcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwc"},
    {"║                                                                             ║ ",
     "wcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwc"},
    {"║                                                                             ║ ",
     "wcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwc"},
    {"╠═════════════════════════════════════════════════════════════════════════════╣ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc"},
    {"║ [SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT ║ ",
     "wrrrrrwwwwwwwrrrrrrwwwwwwwwwrrrrrrwwwwwwwwwrrrrrrwwwwwrrrrrrwwwwwrrrrrrrwwwwwwwc"},
    {"╚═════════════════════════════════════════════════════════════════════════════╝ ",
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwc"},
}};
// clang-format on

TEST(Pages, StartShowsPageOneWithEveryDefault) {
  Rig r;
  r.start();
  expect_screen(r, kPage1);
  EXPECT_EQ(r.cursor_col(), 17);
  EXPECT_EQ(r.cursor_row(), 5);
  // The attribute left for later output is cyan, although the page also contains grey, green and
  // red cells. Drawing must put it back when it is done.
  EXPECT_EQ(r.con.screen().attr(), 0x03);
}

// Goes through the key rather than calling a draw function, so it also covers the change of mode
// to the first field of page two.
TEST(Pages, PgDnShowsPageTwoWithEveryDefault) {
  Rig r;
  r.start();
  r.keys({key::PgDn});
  expect_screen(r, kPage2);
  EXPECT_EQ(r.cursor_col(), 23);
  EXPECT_EQ(r.cursor_row(), 4);
  EXPECT_EQ(r.sys.ed.mode, Mode::HelloMsg);
}

TEST(Pages, PgUpBringsPageOneBackWithoutPageTwoTraces) {
  Rig r;
  r.start();
  r.keys({key::PgDn, key::PgUp});
  // Rows where the pages have plainly different text: the title, two rules and a folder heading on
  // page one against the title, a setting, a rule and an empty row on page two. Leftovers of page
  // two would be seen here.
  for (int row : {2, 12, 18, 22}) {
    EXPECT_EQ(r.text(row), to_cp437(kPage1[row - 1].text)) << "row " << row;
  }
  // Only columns 1 to 77 are compared. In row 2 the golden pages disagree about the attributes of
  // columns 78 and 80, which are light grey on page one and cyan on page two.
  EXPECT_EQ(attr_row(r, 2).substr(0, 77), std::string(kPage1[1].attrs).substr(0, 77));
  EXPECT_EQ(r.cursor_col(), 17);
  EXPECT_EQ(r.cursor_row(), 5);
}

TEST(Pages, EveryMessageStandsOnTheMessageLineWithTheCursorBehindIt) {
  const char* const texts[] = {
      " Exit? (Y/N)",
      " Read from pager...",
      " Write to pager...",
      " Verifying...",
      " Checksum error! Continue? (Y/N)",
      " Save config. to file.  Filename: ",
      " Saving to file... ",
      " File exist! Overwrite? (Y/N)",
      " Load file to config.   Filename: ",
      " Loading file... ",
      " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)",
      " Same address error!  Please re-enter the address.",
      " No power supply error!",
      " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!",
      " Pub. folder data is input incorrectly! Autocorrect & write to pager? (Y/N)",
      " Pub. folder data is input incorrectly! Autocorrect & save to file? (Y/N)",
      " Data error! Continue? (Y/N)",
  };
  Rig r;
  r.start();
  // Messages 2 to 18 match the 17 texts in order, so message n is texts[n - 2]. A new message in
  // between shifts the ones after it.
  for (uint8_t n = 2; n <= 18; ++n) {
    const std::string text = texts[n - 2];
    dispmenu(r.sys);  // a long message first, so that a short one must blank it
    dispcommsg(r.sys, Msg::AddrRange);
    dispcommsg(r.sys, static_cast<Msg>(n));
    // The text starts at column 2, just inside the frame, so end is the first column behind it. "
    // Exit? (Y/N)" has 12 characters: it fills columns 2 to 13, the cursor goes to 14, and columns
    // 14 to 78 must be 79 - 14 = 65 blanks.
    const int end = 2 + static_cast<int>(text.size());
    EXPECT_EQ(r.text(24, 2, end - 1), text) << int(n);
    EXPECT_EQ(r.text(24, end, 78), std::string(79 - end, ' ')) << int(n);
    // Column 79 is the right frame; blanking the rest of the line must stop before it.
    EXPECT_EQ(r.text(24, 79, 79), "\xBA");
    // substr(1, 77) covers columns 2 to 78. The blanked part has to be light grey too, so that no
    // red key names of the menu show through as colour.
    EXPECT_EQ(attr_row(r, 24).substr(1, 77), std::string(77, 'w')) << int(n);
    EXPECT_EQ(r.cursor_col(), end) << int(n);
    EXPECT_EQ(r.cursor_row(), 24);
    EXPECT_EQ(r.con.screen().attr(), 0x03);
  }
}

// Both prompts are 34 characters long including the final space, so the cursor comes to 2 + 34 =
// 36, where the file name is typed. Rewording one prompt moves its input column away from the
// other's.
TEST(Pages, FileNamePromptsLeaveTheCursorAtColumn36) {
  for (uint8_t n : {7, 10}) {
    Rig r;
    r.start();
    dispcommsg(r.sys, static_cast<Msg>(n));
    EXPECT_EQ(r.cursor_col(), 36);
  }
}

// Numbers outside the table still clear the line, but print nothing: the cursor stays at column 2
// and both frame cells survive. 255 is the largest value the byte can hold.
TEST(Pages, UnknownMessageNumbersLeaveTheLineBlankAndTheFrameWhole) {
  for (uint8_t n : {0, 19, 255}) {
    Rig r;
    r.start();
    dispcommsg(r.sys, static_cast<Msg>(n));
    EXPECT_EQ(r.text(24, 1, 1), "\xBA");
    EXPECT_EQ(r.text(24, 2, 78), std::string(77, ' ')) << int(n);
    EXPECT_EQ(attr_row(r, 24).substr(1, 77), std::string(77, 'w'));
    EXPECT_EQ(r.text(24, 79, 79), "\xBA") << int(n);
    EXPECT_EQ(r.cursor_col(), 2);
    EXPECT_EQ(r.con.screen().attr(), 0x03);
  }
}

TEST(Pages, MessageDiscardsKeysTypedAheadAndWaitsForNone) {
  Rig r;
  r.start();
  r.con.type_ahead(key::F1);
  r.con.type_ahead(key::Esc);
  // Unlike the two typed-ahead keys, this one must outlive the message: it is not reported as
  // waiting, yet the next read returns it. A dispcommsg that waited for a key would have used it
  // up.
  r.con.press(key::Down);
  dispcommsg(r.sys, Msg::Writing);
  EXPECT_FALSE(r.con.key_waiting());
  EXPECT_EQ(r.con.read_key(), key::Down);
}

TEST(Pages, RefreshCoversLongerTextsLeftFromBefore) {
  Rig r;
  r.start();
  // The two flags have opposite senses. pnenable 0 shows INACTIVE and 1 shows ACTIVE, while a
  // folder's active 1 shows INACTIVE and 0 shows ACTIVE.
  for (Structaddr& a : r.sys.rec.address) a.pnenable = 0;
  for (Structpbox& f : r.sys.rec.pubbox) f.active = 1;
  dispconfig(r.sys);
  for (int k = 0; k < 4; ++k) {
    // INACTIVE is eight characters, columns 17 to 24 for the first address, with the next one 16
    // columns further on. Folders are 9 columns apart, which leaves a single blank between two
    // such texts.
    EXPECT_EQ(r.text(7, 17 + 16 * k, 24 + 16 * k), "INACTIVE");
    EXPECT_EQ(r.attr(17 + 16 * k, 7), 0x02);
  }
  for (int j = 0; j < 6; ++j) {
    for (int row : {16, 21}) {
      EXPECT_EQ(r.text(row, 17 + 9 * j, 24 + 9 * j), "INACTIVE");
      EXPECT_EQ(r.attr(24 + 9 * j, row), 0x02);
    }
  }
  // One address and one folder go back to the shorter text. The two trailing blanks expected below
  // prove that the end of INACTIVE was overwritten. Folder 11 is the last of the second row, at 17
  // + 9 * 5 = 62.
  r.sys.rec.address[2].pnenable = 1;
  r.sys.rec.pubbox[11].active = 0;
  dispconfig(r.sys);
  EXPECT_EQ(r.text(7, 49, 56), "ACTIVE  ");
  EXPECT_EQ(r.text(21, 62, 69), "ACTIVE  ");
}

// dispconfig chooses the page from the current mode, so a mode from the middle of page two must
// lead to HelloMsg and one from page one to Pn. It also resets submode and digit, because the old
// values belong to the field that was left.
TEST(Pages, DispconfigMovesToTheFirstFieldOfItsPage) {
  Rig r;
  r.start();
  // Assigning a whole EditorState also returns the members not named here to their defaults.
  r.sys.ed =
      EditorState{.work = Work::Navigation, .mode = Mode::MsgDispTime, .submode = 3, .digit = 1};
  dispconfig(r.sys);
  EXPECT_EQ(r.sys.ed.mode, Mode::HelloMsg);
  EXPECT_EQ(r.sys.ed.submode, 0);
  EXPECT_EQ(r.sys.ed.digit, 0);
  r.sys.ed =
      EditorState{.work = Work::Navigation, .mode = Mode::FolderActive, .submode = 11, .digit = 0};
  dispconfig(r.sys);
  EXPECT_EQ(r.sys.ed.mode, Mode::Pn);
  EXPECT_EQ(r.sys.ed.submode, 0);
  EXPECT_EQ(r.con.screen().attr(), 0x03);
}

}  // namespace
}  // namespace k55
