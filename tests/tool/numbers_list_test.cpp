// A numbers list as people and spreadsheets write it: what is taken, what is
// told back, and a refusal that names every bad line visibly.
#include "tool/numbers_list.h"

#include <gtest/gtest.h>

namespace k55 {
namespace {

using Pagers = std::vector<std::vector<int64_t>>;

// Excel's "CSV UTF-8" in a European locale: the byte-order mark, a header
// row, ';' between quoted cells, CR LF, empty rows at the end; a comment
// added by hand.
TEST(NumbersList, ASpreadsheetsListIsTakenAndItsFormTold) {
  const std::string text =
      "\xEF\xBB\xBF\"Address 1\";\"Address 2\"\r\n"
      "\"2005000\";\"2005008\"\r\n"
      "# the second box\r\n"
      "2005016;2005024 # for the counter\r\n"
      ";\r\n"
      "\r\n";
  NumbersList list;
  EXPECT_EQ(parse_numbers_list(text, "box.csv", list), "");
  EXPECT_EQ(list.pagers, (Pagers{{2005000, 2005008}, {2005016, 2005024}}));
  EXPECT_EQ(list.lines, (std::vector<int>{2, 4}));
  EXPECT_EQ(form_text(list.form),
            "a byte-order mark, a header row (line 1), ';' between fields, quoted fields, "
            "2 comments and 2 blank lines at the end");
}

TEST(NumbersList, EachFormIsToldOnlyWhenTheListHasIt) {
  const struct {
    const char* text;
    const char* form;
    Pagers pagers;
  } cases[] = {
      {"2005000, 2005008\n16\t24\n", "", {{2005000, 2005008}, {16, 24}}},
      {"PN1 PN2\n8 16\n", "a header row (line 1)", {{8, 16}}},
      {"# made by hand\nAddress 1,Address 2\n8,16",
       "a header row (line 2) and 1 comment",
       {{8, 16}}},
      {"8 16\n\n", "1 blank line at the end", {{8, 16}}},
      {"\"8\",\"16\"\n", "quoted fields", {{8, 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NumbersList list;
    EXPECT_EQ(parse_numbers_list(c.text, "list.txt", list), "");
    EXPECT_EQ(list.pagers, c.pagers);
    EXPECT_EQ(form_text(list.form), c.form);
  }
}

// The bytes a terminal would not show are written out, so the operator sees
// what the file holds.
TEST(NumbersList, EveryBadLineIsNamedInOneRefusalWithItsBytesShown) {
  const std::string nul_inside(
      "2005\0"
      "64",
      7);
  const std::string text =
      "2005000 2005008\n"
      "2005016 \xEF\xBB\xBF"
      "2005024\n"
      "\n"
      "2005032 2005040\n"
      "2005048 20050x6 " +
      nul_inside +
      "\n"
      "\"2005072;2005080\n";
  NumbersList list;
  EXPECT_EQ(parse_numbers_list(text, "list.txt", list),
            "list.txt has 4 bad lines:\n"
            "  line 2: '\\xEF\\xBB\\xBF2005024' is no pager number (up to seven digits)\n"
            "  line 3: no numbers (one line for each pager)\n"
            "  line 5: '20050x6', '2005\\x0064' are no pager numbers (up to seven digits)\n"
            "  line 6: a quote that is not closed");
}

TEST(NumbersList, WhatIsNoListIsRefusedWithItsReason) {
  const struct {
    std::string text;
    const char* refusal;
  } cases[] = {
      // A mistyped number in the first line is no header row.
      {"20050x8 2005008\n", "list.txt line 1: '20050x8' is no pager number (up to seven digits)"},
      {"Address 1;Address 2\n\n", "list.txt holds no pager's numbers"},
      {"", "list.txt holds no pager's numbers"},
      {std::string("\xFF\xFE"
                   "8\0",
                   4),
       "list.txt is UTF-16 text (a spreadsheet's \"Unicode text\"); save it as CSV or plain text"},
  };
  for (const auto& c : cases) {
    NumbersList list;
    EXPECT_EQ(parse_numbers_list(c.text, "list.txt", list), c.refusal);
  }
}

TEST(NumbersList, AFileOfManyBadLinesNamesTheFirstAndCountsTheRest) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "-1\n";
  NumbersList list;
  const std::string refusal = parse_numbers_list(text, "list.txt", list);
  EXPECT_EQ(refusal.rfind("list.txt has 25 bad lines:\n  line 1: '-1' is no pager number", 0), 0u)
      << refusal;
  EXPECT_NE(refusal.find("  line 20: '-1'"), std::string::npos);
  EXPECT_EQ(refusal.find("  line 21: "), std::string::npos);
  EXPECT_EQ(refusal.substr(refusal.rfind('\n')), "\n  and 5 more, up to line 25");
}

}  // namespace
}  // namespace k55
