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
  // With no path to shorten, the middle of the text gives way.
  const std::string difference =
      " 3 bytes, 2 cells differ. All read 0xFF: nothing answered. Message tone B (EEPROM byte "
      "16): wrote 0x0F, read 0x0E";
  const std::string full_disk =
      " No backup of this read: cannot write a backup in "
      "/home/operator/.local/state/k55eedi/backups: No space left on device. History not "
      "written: cannot open /home/operator/.local/state/k55eedi/history.jsonl: No space left on "
      "device.";
  // At width 64 the path loses its leading folders and the line comes out at exactly 64. The
  // difference text at 80 keeps its first sentence with the full stop, 25 characters, then three
  // dots and the last 52; at 40 the tail shrinks to 12 and the first sentence stays whole. A width
  // of 3 is too small for dots, so the text is just cut.
  const Case cases[] = {
      {" Link: virtual pager", 80, " Link: virtual pager"},
      {" Link: virtual pager, memory /home/operator/.local/state/k55eedi/pager.bin, faults "
       "noeeprom,flip",
       64, " Link: virtual pager, memory .../pager.bin, faults noeeprom,flip"},
      {" Read kept as /home/operator/.local/state/k55eedi/backups/20261224-101500.bin", 60,
       " Read kept as .../state/k55eedi/backups/20261224-101500.bin"},
      {difference, 80,
       " 3 bytes, 2 cells differ....ssage tone B (EEPROM byte 16): wrote 0x0F, read 0x0E"},
      {difference, 40, " 3 bytes, 2 cells differ....F, read 0x0E"},
      // A full disk on the first F2: both paths shorten, and what happened
      // stays in sight however long its sentence.
      {full_disk, 80,
       " No backup of this read: cannot write a backup in .../bac...pace left on device."},
      {full_disk, 120,
       " No backup of this read: cannot write a backup in .../backups: No space left on "
       "device....sonl: No space left on device."},
      {" No backup of this read", 3, " No"},
  };
  for (const Case& c : cases) {
    const std::string shown = fit_status(c.text, c.width);
    EXPECT_EQ(shown, c.shown) << c.width;
    // The bound is tested apart from the expected text, so a table entry typed too long fails as
    // well.
    EXPECT_LE(shown.size(), c.width);
  }
}

}  // namespace
}  // namespace k55
