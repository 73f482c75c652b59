// The notice on a terminal too small for the screen.
#include "console/size_notice.h"

#include <gtest/gtest.h>

namespace k55 {
namespace {

TEST(SizeNotice, NamesBothSizesTheWayOutAndWhereTheTerminalsSetTheirRows) {
  const std::string short_one = size_notice(80, 24, false);
  // rfind with position 0 can match at the start alone, so 0 means the notice begins with this
  // text; what follows the xterm hint is covered by the names below.
  EXPECT_EQ(short_one.rfind(
                "k55eedi needs a terminal of 80 x 25; this one is 80 x 24. Please enlarge it, "
                "or press Esc and then Y to quit. For a 25th row: drag the window's lower edge "
                "down one row; or set 25 rows as the terminal size: xterm -geometry 80x25, ",
                0),
            0u)
      << short_one;
  for (const char* terminal : {"GNOME Terminal", "Konsole", "PuTTY", "tmux"})
    EXPECT_NE(short_one.find(terminal), std::string::npos) << terminal;
  // Rows enough, columns short: nothing of rows.
  EXPECT_EQ(size_notice(79, 25, false),
            "k55eedi needs a terminal of 80 x 25; this one is 79 x 25. Please enlarge it, or "
            "press Esc and then Y to quit.");
  // The third argument puts the quit question in place of the request to enlarge, and the advice
  // on a 25th row goes too, though the terminal is still one row short.
  EXPECT_EQ(size_notice(80, 24, true),
            "k55eedi needs a terminal of 80 x 25; this one is 80 x 24. Quit k55eedi? Press Y "
            "to quit, any other key to go on.");
}

}  // namespace
}  // namespace k55
