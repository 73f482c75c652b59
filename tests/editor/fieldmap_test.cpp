/*
 * Checks the mapping from mode, submode and digit to a screen column and row, mostly by calling
 * field_place directly and once through locate, which moves the console cursor to that place. No
 * keys are sent.
 */
#include "editor/fieldmap.h"

#include <gtest/gtest.h>

#include "support/mode_print.h"
#include "support/rig.h"

namespace k55 {
namespace {

TEST(FieldMap, PlacesOfTheCornersAndRowChanges) {
  // Folders stand six to a row, nine columns apart, with the second row five lines lower: title
  // digit 7 of folder 11 is at 17 + 5 * 9 + 7 = 69, row 19.
  const struct {
    Mode mode;
    int submode, digit, col, row;
  } cases[] = {
      {Mode::Pn, 0, 0, 17, 5},
      {Mode::Pn, 3, 6, 71, 5},
      {Mode::Pn, 1, 0, 33, 5},
      {Mode::Pn, 2, 0, 49, 5},
      {Mode::DispTypeD, 3, 0, 65, 11},
      {Mode::FolderTitle, 5, 0, 62, 14},
      {Mode::FolderTitle, 6, 0, 17, 19},
      {Mode::FolderTitle, 11, 7, 69, 19},
      {Mode::FolderLength, 0, 1, 18, 15},
      {Mode::FolderLength, 6, 1, 18, 20},
      {Mode::FolderActive, 11, 0, 62, 21},
      {Mode::FolderActive, 5, 0, 62, 16},
      {Mode::HelloMsg, 0, 27, 50, 4},
      {Mode::LcdHoldTime, 0, 2, 25, 8},
      {Mode::PboxMode, 0, 0, 23, 17},
      {Mode::MsgToneB, 0, 3, 63, 5},
      {Mode::LcdContBase, 0, 1, 61, 11},
      {Mode::MenuModf, 0, 0, 60, 15},
      {Mode::ChannelFreq, 0, 7, 67, 16},
  };
  for (const auto& c : cases) {
    const Place p = field_place(c.mode, c.submode, c.digit);
    EXPECT_EQ(p.col, c.col) << c.mode << "/" << c.submode << "/" << c.digit;
    EXPECT_EQ(p.row, c.row) << c.mode << "/" << c.submode << "/" << c.digit;
  }
}

TEST(FieldMap, ChoiceFieldsIgnoreDigitAndPageTwoIgnoresSubmode) {
  // These values change as a whole, so the digit must not shift the column.
  for (Mode mode :
       {Mode::MsgType, Mode::PnEnable, Mode::DispTypeA, Mode::DispTypeD, Mode::FolderActive,
        Mode::AlertTime, Mode::PboxMode, Mode::MsgDispTime, Mode::MenuModf}) {
    const Place first = field_place(mode, 1, 0);
    const Place later = field_place(mode, 1, 5);
    EXPECT_EQ(later.col, first.col) << mode;
  }
  // The loop ends only because next() of ChannelFreq compares above it.
  for (Mode mode = Mode::HelloMsg; mode <= Mode::ChannelFreq; mode = next(mode)) {
    for (int submode : {1, 3, 11}) {
      EXPECT_EQ(field_place(mode, submode, 2).col, field_place(mode, 0, 2).col) << mode;
      EXPECT_EQ(field_place(mode, submode, 2).row, field_place(mode, 0, 2).row) << mode;
    }
  }
}

TEST(FieldMap, LocatePutsTheScreenCursorOnTheField) {
  test::Rig r;
  // Folder 10 is fifth in the lower row, so its second length digit is at 17 + 4 * 9 + 1 = 54.
  r.sys.ed.mode = Mode::FolderLength;
  r.sys.ed.submode = 10;
  r.sys.ed.digit = 1;
  locate(r.sys);
  EXPECT_EQ(r.cursor_col(), 54);
  EXPECT_EQ(r.cursor_row(), 20);
}

}  // namespace
}  // namespace k55
