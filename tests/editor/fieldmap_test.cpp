#include "editor/fieldmap.h"

#include <gtest/gtest.h>

#include "support/rig.h"

namespace k55 {
namespace {

TEST(FieldMap, PlacesOfTheCornersAndRowChanges) {
  const struct {
    int mode, submode, digit, col, row;
  } cases[] = {
      {0, 0, 0, 17, 5},   {0, 3, 6, 71, 5},   {0, 1, 0, 33, 5},   {0, 2, 0, 49, 5},
      {6, 3, 0, 65, 11},  {7, 5, 0, 62, 14},  {7, 6, 0, 17, 19},  {7, 11, 7, 69, 19},
      {8, 0, 1, 18, 15},  {8, 6, 1, 18, 20},  {9, 11, 0, 62, 21}, {9, 5, 0, 62, 16},
      {10, 0, 27, 50, 4}, {14, 0, 2, 25, 8},  {23, 0, 0, 23, 17}, {24, 0, 3, 63, 5},
      {29, 0, 1, 61, 11}, {33, 0, 0, 60, 15}, {34, 0, 7, 67, 16},
  };
  for (const auto& c : cases) {
    const Place p = field_place(c.mode, c.submode, c.digit);
    EXPECT_EQ(p.col, c.col) << c.mode << "/" << c.submode << "/" << c.digit;
    EXPECT_EQ(p.row, c.row) << c.mode << "/" << c.submode << "/" << c.digit;
  }
}

TEST(FieldMap, ChoiceFieldsIgnoreDigitAndPageTwoIgnoresSubmode) {
  for (int mode : {1, 2, 3, 6, 9, 15, 23, 27, 33}) {
    const Place first = field_place(mode, 1, 0);
    const Place later = field_place(mode, 1, 5);
    EXPECT_EQ(later.col, first.col) << mode;
  }
  for (int mode = 10; mode <= 34; ++mode) {
    for (int submode : {1, 3, 11}) {
      EXPECT_EQ(field_place(mode, submode, 2).col, field_place(mode, 0, 2).col) << mode;
      EXPECT_EQ(field_place(mode, submode, 2).row, field_place(mode, 0, 2).row) << mode;
    }
  }
}

TEST(FieldMap, LocatePutsTheScreenCursorOnTheField) {
  test::Rig r;
  r.sys.ed.mode = 8;
  r.sys.ed.submode = 10;
  r.sys.ed.digit = 1;
  locate(r.sys);
  EXPECT_EQ(r.cursor_col(), 54);
  EXPECT_EQ(r.cursor_row(), 20);
}

}  // namespace
}  // namespace k55
