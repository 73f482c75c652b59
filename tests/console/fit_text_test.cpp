// The status line fitted to the terminal's width.
#include "console/fit_text.h"

#include <gtest/gtest.h>

#include <string>

namespace k55 {
namespace {

TEST(FitText, ALongTextKeepsWhatHappenedAndWhatMatters) {
  struct Case {
    std::string text;
    size_t width;
    std::string shown;
  };
  const std::string difference =
      " 3 bytes, 2 cells differ. All read 0xFF: nothing answered. Message tone B (EEPROM byte "
      "16): wrote 0x0F, read 0x0E";
  const Case cases[] = {
      {" Link: virtual pager", 80, " Link: virtual pager"},
      {" Link: virtual pager, memory /home/operator/.local/state/k55eedi/pager.bin, faults "
       "noeeprom,flip",
       64, " Link: virtual pager, memory .../pager.bin, faults noeeprom,flip"},
      {" Read kept as /home/operator/.local/state/k55eedi/backups/20261224-101500.bin", 60,
       " Read kept as .../state/k55eedi/backups/20261224-101500.bin"},
      {difference, 80,
       " 3 bytes, 2 cells differ....ssage tone B (EEPROM byte 16): wrote 0x0F, read 0x0E"},
      {difference, 40, "...EPROM byte 16): wrote 0x0F, read 0x0E"},
  };
  for (const Case& c : cases) {
    const std::string shown = fit_status(c.text, c.width);
    EXPECT_EQ(shown, c.shown) << c.width;
    EXPECT_LE(shown.size(), c.width);
  }
}

}  // namespace
}  // namespace k55
