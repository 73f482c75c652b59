// The verdicts both programmes give a transfer, and its line in the history.
#include "app/transfer_outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace k55 {
namespace {

// A write side of plain bytes and cells, read back as written unless changed.
Images sent() {
  // The cells of both sides start out equal, so only the image bytes need filling. They count from
  // 0 to 127, so none is 0xFF and the untouched image cannot pass for a silent read.
  Images img{};
  for (int i = 0; i < 128; ++i) img.databufout[i] = static_cast<uint8_t>(i);
  img.databufin = img.databufout;
  return img;
}

// Runs each change under a silence rule: an image of 0xFF that was also written as 0xFF verifies
// under proves and fails under fails. Once the two sides differ, both rules fail the write, and
// for cells of 1 only the reason depends on the rule.
TEST(TransferOutcome, AReadBackThatLooksLikeSilenceProvesAWriteOnlyToK55eedi) {
  struct Case {
    const char* what;
    std::function<void(Images&)> change;
    SilentReadBack silent;
    const char* verdict;
    const char* reason;
    bool difference;
  };
  // Both sides agree here, so no difference is expected and the silence rule alone decides the
  // verdict.
  const auto all_ff = [](Images& img) {
    img.databufout.fill(0xFF);
    img.databufin.fill(0xFF);
  };
  // The write side keeps 0 to 127, so the two sides differ in all 128 bytes.
  const auto read_ff = [](Images& img) { img.databufin.fill(0xFF); };
  const auto cells_one = [](Images& img) {
    for (int n = 1; n <= 3; ++n) rarray(img, n).fill(1);
  };
  const Case cases[] = {
      {"as written", [](Images&) {}, SilentReadBack::fails, "verified", "", false},
      {"0xFF as written", all_ff, SilentReadBack::proves, "verified", "", false},
      {"0xFF as written", all_ff, SilentReadBack::fails, "failed", kEepromSilent, false},
      {"0xFF read", read_ff, SilentReadBack::proves, "failed", kEepromSilent, true},
      {"0xFF read", read_ff, SilentReadBack::fails, "failed", kEepromSilent, true},
      {"cells of 1", cells_one, SilentReadBack::proves, "failed", "", true},
      {"cells of 1", cells_one, SilentReadBack::fails, "failed", kDecoderSilent, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.silent == SilentReadBack::proves ? ", k55eedi" : ""));
    // A change alters the images in place, so each case starts from a fresh pair.
    Images img = sent();
    c.change(img);
    const TransferOutcome o = written(img, c.silent);
    EXPECT_EQ(o.verdict, c.verdict);
    EXPECT_EQ(o.reason, c.reason);
    EXPECT_EQ(o.difference.empty(), !c.difference) << o.difference;
    EXPECT_EQ(o.differing.bytes + o.differing.cells > 0, c.difference);
  }
}

// Silence outranks comparison: a read side of 0xFF gives failed rather than different, and no
// difference text.
TEST(TransferOutcome, AReadOrACompareOfNothingFails) {
  Images img = sent();
  EXPECT_EQ(read_whole(img).verdict, "read");
  EXPECT_EQ(read_arrays_alone(img).verdict, "read");
  EXPECT_EQ(compared(img).verdict, "same");
  // Flipping bit 0 turns byte 3 from 3 into 2, which makes exactly one differing byte.
  img.databufin[3] ^= 1;
  const TransferOutcome different = compared(img);
  EXPECT_EQ(different.verdict, "different");
  EXPECT_EQ(different.differing.bytes, 1);
  EXPECT_FALSE(different.difference.empty());

  img.databufin.fill(0xFF);
  for (const TransferOutcome& o : {read_whole(img), compared(img)}) {
    EXPECT_EQ(o.verdict, "failed");
    EXPECT_EQ(o.reason, kEepromSilent);
    EXPECT_EQ(o.difference, "");
  }
  // Restores the image bytes, so that only the cells of 1 can cause the failures below.
  img = sent();
  for (int n = 1; n <= 3; ++n) rarray(img, n).fill(1);
  EXPECT_EQ(read_whole(img).reason, kDecoderSilent);
  EXPECT_EQ(read_arrays_alone(img).verdict, "failed");
  EXPECT_EQ(read_arrays_alone(img).reason, kDecoderSilent);
}

TEST(TransferOutcome, TheHistoryLineHoldsTheOutcomeAndWhereItRan) {
  const TransferOutcome o{.verdict = "failed",
                          .numbers = {{1, "2004008"}},
                          .difference = "d",
                          .reason = "r",
                          .backup = "b"};
  const HistoryLine l = history_line(o, "k55tool", "write", "virtual pager");
  // Joining the fields with a separator lets one comparison catch a value that landed in the wrong
  // field.
  EXPECT_EQ(l.programme + "|" + l.command + "|" + l.link + "|" + l.outcome + "|" + l.difference +
                "|" + l.reason + "|" + l.backup,
            "k55tool|write|virtual pager|failed|d|r|b");
  // Must stop the test on failure, because the next line indexes the first number.
  ASSERT_EQ(l.numbers.size(), 1u);
  EXPECT_EQ(l.numbers[0].pn, "2004008");
  EXPECT_EQ(l.journal, "");
  EXPECT_FALSE(l.pager);
}

}  // namespace
}  // namespace k55
