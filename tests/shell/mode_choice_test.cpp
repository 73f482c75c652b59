/*
 * Checks by table two small decisions of the shell: which command lines choose the PCF5001
 * programmer, and how a key code, with its scan code above its character, is folded to upper case.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/keys.h"
#include "shell/k55eedi.h"

namespace k55 {
namespace {

TEST(ModeChoice, OnlyTheFirstArgument5001SelectsThePcf5001Programmer) {
  struct Case {
    std::vector<const char*> args;
    bool selects;
  };
  const Case cases[] = {
      {{"k55eedi", "5001"}, true},   {{"k55eedi", "5001", "extra"}, true},
      {{"k55eedi"}, false},          {{"k55eedi", ""}, false},
      {{"k55eedi", "05001"}, false}, {{"k55eedi", "5001X"}, false},
      {{"k55eedi", "500"}, false},   {{"k55eedi", "x", "5001"}, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = c.args;
    // As in main, a null pointer ends the array and is not included in the count passed.
    argv.push_back(nullptr);
    std::string shown = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(selects_5001(static_cast<int>(c.args.size()), argv.data()), c.selects) << shown;
  }
}

TEST(ModeChoice, CaseFoldingTouchesLowerCaseLettersOnly) {
  struct Case {
    uint16_t in;
    uint16_t out;
  };
  const Case cases[] = {
      {0x1579, 0x1559},  // y becomes Y with y's scan code
      {0x1E61, 0x1E41},  // a
      {0x2C7A, 0x2C5A},  // z
      {0x1559, 0x1559},  // Y
      {0x1A7B, 0x1A7B},  // {, just past z
      {0x2960, 0x2960},  // `, just before a
      {0x2D00, 0x2D00},  // Alt+X
      {0x2E03, 0x2E03},  // Ctrl+C
      {0x3B00, 0x3B00},  // F1
      {0x0B30, 0x0B30},  // 0
      {0x00E1, 0x00E1},  // bytes 0x80 to 0xFF stay
      {0x0081, 0x0081}, {0x00FA, 0x00FA},
  };
  // Folding takes 0x20 from a low byte between 0x61 and 0x7A and keeps the high byte: 0x1579
  // becomes 0x1559.
  for (const Case& c : cases) EXPECT_EQ(fold_case(c.in), c.out) << std::hex << c.in;
}

}  // namespace
}  // namespace k55
