/*
 * Drives the editor's key navigation through a Rig and checks where the cursor, the field (mode
 * and submode), the character position (digit) and the remembered page-two column (modelr) end up.
 * A test starts a rig, may jump to a field with set_field, then either sends keys through r.keys
 * or calls navigate, which runs setmode_ by itself to show the work and first step it picks. The
 * editor state sits in r.sys.ed, and r.sys.rec holds the record the pages are drawn from. Tests
 * that loop over cases build a new rig per case, so no state carries over.
 */
#include "editor/navigation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/keys.h"
#include "editor/fieldmap.h"
#include "support/mode_print.h"
#include "support/rig.h"

namespace k55 {
namespace {

using test::Rig;

// Column comes first, then row, both counted from 1 as the rig reports them. Rig's text() takes
// the row first, so the two orders are easy to mix up.
struct Spot {
  int col, row;
  bool operator==(const Spot&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and uses it to print a failed
// comparison, including the elements of a vector of spots.
std::ostream& operator<<(std::ostream& os, const Spot& s) {
  return os << "(" << s.col << ", " << s.row << ")";
}

Spot cursor(const Rig& r) {
  return {r.cursor_col(), r.cursor_row()};
}

// Presses the keys one by one from the start and records where the cursor stands after each.
std::vector<Spot> walk(Rig& r, std::initializer_list<uint16_t> keys) {
  std::vector<Spot> spots;
  for (uint16_t k : keys) {
    // Sent as a list of one, so that the cursor can be read between two keys.
    r.keys({k});
    spots.push_back(cursor(r));
  }
  return spots;
}

// Jumps straight to a field without pressing keys. locate comes last because it places the cursor
// from the mode, submode and digit just stored. modelr is left alone, so a test that depends on
// the page-two column has to set it separately.
void set_field(Rig& r, Mode mode, int submode) {
  r.sys.ed.mode = mode;
  r.sys.ed.submode = static_cast<uint8_t>(submode);
  r.sys.ed.digit = 0;
  locate(r.sys);
}

// Runs navigation alone on one key, so that a command key only chooses its first step.
void navigate(Rig& r, uint16_t key) {
  // setmode_ takes its key from ed.keycode, so storing it there stands in for reading one from the
  // console.
  r.sys.ed.keycode = key;
  setmode_(r.sys);
}

// The four addresses stand 16 columns apart: 17, 33, 49, 65. Right from 65 wraps to 17, and Left
// from 17 wraps back to 65, both on the same row.
TEST(Navigation, RightRunsOverTheAddressesAndWraps) {
  Rig r;
  r.start();
  EXPECT_EQ(cursor(r), (Spot{17, 5}));
  const auto spots = walk(r, {key::Right, key::Right, key::Right, key::Right, key::Left});
  EXPECT_EQ(spots, (std::vector<Spot>{{33, 5}, {49, 5}, {65, 5}, {17, 5}, {65, 5}}));
}

TEST(Navigation, UpAndDownLinkTheAddressesAndTheFolders) {
  const struct {
    Mode mode;
    // Counted from 0: an address (0 to 3) on the address rows, a folder (0 to 11) on the folder
    // rows. Submode 3 is therefore the address that the screen labels 4.
    int submode;
    uint16_t key;
    Spot to;
  } cases[] = {
      {Mode::Pn, 3, key::Up, {62, 21}},  // PN of address 4 to the Active row of folder 11
      {Mode::FolderActive, 11, key::Down, {65, 5}},  // and back
      {Mode::DispTypeD,
       1,
       key::Down,
       {26, 14}},  // Disp. type D of address 2 to the Title of folder 1
      {Mode::DispTypeD, 2, key::Down, {44, 14}},
      {Mode::DispTypeD, 3, key::Down, {62, 14}},
      {Mode::Pn, 2, key::Up, {44, 21}},
      {Mode::FolderActive, 4, key::Down, {53, 19}},
      {Mode::FolderActive, 8, key::Down, {33, 5}},
      {Mode::FolderActive, 9, key::Down, {49, 5}},
      {Mode::FolderTitle, 6, key::Up, {17, 16}},
      {Mode::FolderTitle, 4, key::Up, {49, 11}},
      {Mode::FolderTitle, 2, key::Up, {33, 11}},
      {Mode::FolderLength, 7, key::Up, {26, 19}},
      {Mode::DispTypeA, 2, key::Up, {49, 7}},
  };
  // Four addresses at 17 + 16 * a meet six folders per row at 17 + 9 * j, so the columns do not
  // match one to one. The cases fit j = 2a - 1 going to the folders, for a above 0, and a = (j +
  // 1) / 2 in whole numbers coming back. Address 2 goes to j = 3, column 44, while j = 4 and j = 3
  // both return to address 2, column 49. Moves between the two folder rows keep j: folder 4 goes
  // down to folder 10 at column 53.
  for (const auto& c : cases) {
    Rig r;
    r.start();
    set_field(r, c.mode, c.submode);
    r.keys({c.key});
    EXPECT_EQ(cursor(r), c.to) << c.mode << "/" << c.submode;
  }
}

// Page one has 13 field rows, so the thirteenth Down is back at row 5. The jumps from 11 to 14 and
// from 16 to 19 pass over the rows that hold only rules, blanks or folder headings.
TEST(Navigation, DownWalksPageOneAndWrapsToThePagerNumber) {
  Rig r;
  r.start();
  const auto spots =
      walk(r, {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
               key::Down, key::Down, key::Down, key::Down, key::Down, key::Down});
  EXPECT_EQ(spots, (std::vector<Spot>{{17, 6},
                                      {17, 7},
                                      {17, 8},
                                      {17, 9},
                                      {17, 10},
                                      {17, 11},
                                      {17, 14},
                                      {17, 15},
                                      {17, 16},
                                      {17, 19},
                                      {17, 20},
                                      {17, 21},
                                      {17, 5}}));
}

TEST(Navigation, UpAndDownStartTheFieldAgainFromItsFirstCharacter) {
  Rig r;
  r.start();
  // Three typed characters move the cursor from column 17 to 20. Going down and up again must
  // return to column 17 with digit 0, not to the place where typing stopped.
  r.type("123");
  EXPECT_EQ(cursor(r), (Spot{20, 5}));
  r.keys({key::Down, key::Up});
  EXPECT_EQ(cursor(r), (Spot{17, 5}));
  EXPECT_EQ(r.sys.ed.digit, 0);
}

// The twelve folders form two rows of six that wrap separately: Right from folder 5 gives folder
// 0, and Right from folder 11 gives folder 6 at (17, 19), not folder 0.
TEST(Navigation, LeftAndRightKeepTheFoldersOnTheirRow) {
  const struct {
    Mode mode;
    int submode;
    uint16_t key;
    Spot to;
  } cases[] = {
      {Mode::FolderTitle, 5, key::Right, {17, 14}},  {Mode::FolderTitle, 11, key::Right, {17, 19}},
      {Mode::FolderTitle, 0, key::Left, {62, 14}},   {Mode::FolderLength, 6, key::Left, {62, 20}},
      {Mode::FolderActive, 3, key::Right, {53, 16}}, {Mode::FolderActive, 10, key::Left, {44, 21}},
      {Mode::PnEnable, 0, key::Left, {65, 7}},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    set_field(r, c.mode, c.submode);
    r.keys({c.key});
    EXPECT_EQ(cursor(r), c.to) << c.mode << "/" << c.submode;
  }
}

// Up and Down pass through the rows that span both columns back into the
// column the operator moved to.
TEST(Navigation, PageTwoUpAndDownStayInTheColumnMovedTo) {
  Rig r;
  r.start();
  r.keys({key::PgDn});
  for (int k = 0; k < 5; ++k) r.keys({key::Down});  // Hello, tone A, tone C, power on, hold time
  EXPECT_EQ(r.sys.ed.mode, Mode::AlertTime);
  r.keys({key::Right});
  EXPECT_EQ(r.sys.ed.mode, Mode::MsgDispTime);
  // modelr remembers the column, 'L' or 'R', that a sideways move reached. Up and Down consult it
  // when they leave a row with a single field.
  EXPECT_EQ(r.sys.ed.modelr, 'R');
  EXPECT_EQ(cursor(r), (Spot{60, 9}));
  std::vector<Mode> modes;
  // Eleven steps from the right column cross PboxMode and HelloMsg, which have no partner, and
  // must come out at MsgToneB rather than MsgToneA. The Up steps below cross the same two rows the
  // other way.
  for (int k = 0; k < 11; ++k) {
    r.keys({key::Down});
    modes.push_back(r.sys.ed.mode);
  }
  EXPECT_EQ(modes,
            (std::vector<Mode>{Mode::LowCellDelay, Mode::LcdContBase, Mode::BaudRate,
                               Mode::ChiDecode, Mode::RepeatCall, Mode::MenuModf, Mode::ChannelFreq,
                               Mode::PboxMode, Mode::HelloMsg, Mode::MsgToneB, Mode::MsgToneD}));
  EXPECT_EQ(cursor(r), (Spot{60, 6}));
  modes.clear();
  for (int k = 0; k < 6; ++k) {
    r.keys({key::Up});
    modes.push_back(r.sys.ed.mode);
  }
  EXPECT_EQ(modes, (std::vector<Mode>{Mode::MsgToneB, Mode::HelloMsg, Mode::PboxMode,
                                      Mode::ChannelFreq, Mode::MenuModf, Mode::RepeatCall}));
}

TEST(Navigation, PageTwoRowsWithoutPartnerFollowTheLastColumn) {
  const struct {
    Mode mode;
    uint8_t modelr;
    uint16_t key;
    Mode to;
  } cases[] = {
      {Mode::HelloMsg, 'L', key::Down, Mode::MsgToneA},
      {Mode::HelloMsg, 'R', key::Down, Mode::MsgToneB},
      {Mode::LcdHoldTime, 'L', key::Down, Mode::AlertTime},
      {Mode::LcdHoldTime, 'R', key::Down, Mode::MsgDispTime},
      {Mode::PboxMode, 'R', key::Down, Mode::HelloMsg},
      {Mode::LowCellTone, 'L', key::Down, Mode::LcdHoldTime},
      {Mode::ChannelFreq, 'L', key::Down, Mode::PboxMode},
      {Mode::PowTone, 'L', key::Down, Mode::LcdHoldTime},
      {Mode::HelloMsg, 'R', key::Up, Mode::PboxMode},
      {Mode::LcdHoldTime, 'L', key::Up, Mode::PowTone},
      {Mode::LcdHoldTime, 'R', key::Up, Mode::LowCellTone},
      {Mode::PboxMode, 'L', key::Up, Mode::PubCallNo},
      {Mode::PboxMode, 'R', key::Up, Mode::ChannelFreq},
      {Mode::MsgToneB, 'R', key::Up, Mode::HelloMsg},
      {Mode::MsgDispTime, 'R', key::Up, Mode::LcdHoldTime},
      {Mode::AlertTime, 'L', key::Up, Mode::LcdHoldTime},
      {Mode::LowCellDelay, 'R', key::Up, Mode::MsgDispTime},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    r.keys({key::PgDn});
    // Set by hand, so that one starting field can be tried with both columns: HelloMsg goes down
    // to MsgToneA with 'L' and to MsgToneB with 'R'. set_field does not overwrite it.
    r.sys.ed.modelr = c.modelr;
    set_field(r, c.mode, 0);
    r.keys({c.key});
    EXPECT_EQ(r.sys.ed.mode, c.to) << c.mode << " " << char(c.modelr);
    // Vertical moves read the remembered column but must not change it.
    EXPECT_EQ(r.sys.ed.modelr, c.modelr);
  }
}

// With two columns, Left and Right both lead to the other field of the row, and a row with one
// field stays where it is. The cases start with the same modelr, so the expected letter follows
// from the field reached and is not a flip of the old value.
TEST(Navigation, LeftAndRightOnPageTwoSwitchColumns) {
  const struct {
    Mode mode;
    uint16_t key;
    Mode to;
    uint8_t modelr;
  } cases[] = {
      {Mode::MsgToneA, key::Right, Mode::MsgToneB, 'R'},
      {Mode::PowTone, key::Left, Mode::LowCellTone, 'R'},
      {Mode::AlertTime, key::Right, Mode::MsgDispTime, 'R'},
      {Mode::PubCallNo, key::Left, Mode::ChannelFreq, 'R'},
      {Mode::MsgToneB, key::Left, Mode::MsgToneA, 'L'},
      {Mode::LowCellTone, key::Right, Mode::PowTone, 'L'},
      {Mode::MsgDispTime, key::Right, Mode::AlertTime, 'L'},
      {Mode::ChannelFreq, key::Left, Mode::PubCallNo, 'L'},
      {Mode::LcdHoldTime, key::Right, Mode::LcdHoldTime, 'L'},
      {Mode::PboxMode, key::Left, Mode::PboxMode, 'L'},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    r.keys({key::PgDn});
    set_field(r, c.mode, 0);
    r.keys({c.key});
    EXPECT_EQ(r.sys.ed.mode, c.to) << c.mode;
    EXPECT_EQ(r.sys.ed.modelr, c.modelr) << c.mode;
    EXPECT_EQ(r.sys.ed.digit, 0);
  }
}

TEST(Navigation, LeftAndRightStepThroughTheHelloMessage) {
  Rig r;
  r.start();
  r.keys({key::PgDn, key::Left});
  // The message is edited in place, so Left and Right move by character here. Left from the first
  // one at column 23 wraps to the last at column 50, which makes 28 positions.
  EXPECT_EQ(cursor(r), (Spot{50, 4}));
  r.keys({key::Right});
  EXPECT_EQ(cursor(r), (Spot{23, 4}));
  r.keys({key::Right, key::Right});
  EXPECT_EQ(cursor(r), (Spot{25, 4}));
  r.type("7");
  // Column 25 is two past the first character at 23, so the typed character must land in index 2.
  EXPECT_EQ(r.sys.rec.hellomsg[2], '7');
  EXPECT_EQ(r.sys.ed.modelr, 'L');
}

TEST(Navigation, LeftOnTheHoldTimeOnlyRestartsTheField) {
  Rig r;
  r.start();
  r.keys({key::PgDn});
  set_field(r, Mode::LcdHoldTime, 0);
  r.type("1");
  EXPECT_EQ(cursor(r), (Spot{24, 8}));
  r.keys({key::Left});
  EXPECT_EQ(cursor(r), (Spot{23, 8}));
  EXPECT_EQ(r.sys.ed.mode, Mode::LcdHoldTime);
}

TEST(Navigation, PageKeysRedrawAndKeepModelr) {
  Rig r;
  r.start();
  r.keys({key::PgDn, key::Down, key::Right, key::Down});
  EXPECT_EQ(r.sys.ed.mode, Mode::MsgToneD);
  // The record is changed behind the screen's back. Column 23 of row 5 can show the 9 only if PgDn
  // draws page two again although it is already up.
  r.sys.rec.msgtonea[0] = '9';  // shown only by a redraw
  r.keys({key::PgDn});
  EXPECT_EQ(cursor(r), (Spot{23, 4}));
  EXPECT_EQ(r.sys.ed.mode, Mode::HelloMsg);
  EXPECT_EQ(r.sys.ed.modelr, 'R');
  EXPECT_EQ(r.text(5, 23, 26), "9FFC");
  // The page key put the cursor on the full-width HelloMsg row but left modelr at 'R', so Down
  // enters the right column.
  r.keys({key::Down});
  EXPECT_EQ(r.sys.ed.mode, Mode::MsgToneB);
  r.keys({key::PgUp});
  EXPECT_EQ(cursor(r), (Spot{17, 5}));
  EXPECT_EQ(r.sys.ed.mode, Mode::Pn);
  EXPECT_EQ(r.sys.ed.modelr, 'R');
  r.sys.rec.address[0].pn[0] = '7';
  r.keys({key::PgUp});
  EXPECT_EQ(r.text(5, 17, 23), "7004000");
}

TEST(Navigation, LeavingTheLengthRowCorrectsTheFoldersFirst) {
  const struct {
    uint16_t key;
    // True for keys that move off the field, and for Esc, F2 and F4. F1 and F3 leave the length as
    // it is; with unsound folders they start at a question of their own, as
    // CommandKeysChooseTheFirstStep shows.
    bool corrects;
  } cases[] = {
      {key::Down, true},   {key::Up, true},   {key::Left, true}, {key::Right, true},
      {key::PgUp, true},   {key::PgDn, true}, {key::Esc, true},  {key::F2, true},
      {key::F4, true},     {key::F1, false},  {key::F3, false},  {key::One, false},
      {key::Space, false},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    // Two bytes only, so the terminator that EXPECT_STREQ relies on stays in place.
    std::memcpy(r.sys.rec.pubbox[4].length, "00", 2);
    set_field(r, Mode::FolderLength, 4);
    navigate(r, c.key);
    EXPECT_STREQ(r.sys.rec.pubbox[4].length, c.corrects ? "01" : "00") << std::hex << c.key;
    // Folder 4 shows its length at column 17 + 9 * 4 = 53 of row 15. PgDn is left out because page
    // two then covers that place.
    if (c.corrects && c.key != key::PgDn) {
      EXPECT_EQ(r.text(20 - 5, 53, 54), "01") << std::hex << c.key;
    }
  }
}

// The same bad length as above, but left from the Active row: the correction belongs to leaving
// the Length row, not to moving in general.
TEST(Navigation, OtherRowsAreNotCorrected) {
  Rig r;
  r.start();
  std::memcpy(r.sys.rec.pubbox[4].length, "00", 2);
  set_field(r, Mode::FolderActive, 4);
  navigate(r, key::Down);
  EXPECT_STREQ(r.sys.rec.pubbox[4].length, "00");
}

TEST(Navigation, CommandKeysChooseTheFirstStep) {
  const struct {
    uint16_t key;
    bool sound;
    Step commode;
  } cases[] = {
      {key::Esc, true, Step::AskExit},     {key::F2, true, Step::Read},
      {key::F4, true, Step::LoadStart},    {key::F1, true, Step::Write},
      {key::F1, false, Step::AskFixWrite}, {key::F3, true, Step::SaveStart},
      {key::F3, false, Step::AskFixSave},
  };
  for (const auto& c : cases) {
    Rig r;
    r.start();
    // Only F1 and F3 have a different first step when the folder lengths do not add up; they ask
    // before writing or saving.
    if (!c.sound) {
      r.sys.rec.pubbox[0].length[0] = '9';  // 91 + 11 folders of 01: above 100
    }
    set_field(r, Mode::DispTypeA, 2);
    navigate(r, c.key);
    EXPECT_EQ(r.sys.ed.work, Work::Command) << std::hex << c.key;
    EXPECT_EQ(r.sys.ed.commode, c.commode) << std::hex << c.key << " " << c.sound;
    // Choosing a command must not move the cursor off the field that was being edited.
    EXPECT_EQ(cursor(r), (Spot{49, 8}));
  }
}

// Keys that neither navigate nor start a command are passed on to the field, even the two raw
// codes no field may want. Navigation itself must leave the mode and the cursor untouched.
TEST(Navigation, EveryOtherKeyGoesToTheField) {
  for (uint16_t k : {key::One, key::Space, key::Enter, key::Backspace, key::Y,
                     static_cast<uint16_t>(0x4400), static_cast<uint16_t>(0x1E00)}) {
    Rig r;
    r.start();
    navigate(r, k);
    EXPECT_EQ(r.sys.ed.work, Work::FieldEdit) << std::hex << k;
    EXPECT_EQ(r.sys.ed.mode, Mode::Pn);
    EXPECT_EQ(cursor(r), (Spot{17, 5}));
  }
}

}  // namespace
}  // namespace k55
