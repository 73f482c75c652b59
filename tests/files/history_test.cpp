// The history file: one synced line a transfer, read back as written, and a
// history that cannot be written told once without stopping anything.
#include "files/history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/scratch.h"

namespace k55 {
namespace {

// Appends history lines at fixed times and compares the resulting file, byte for byte or through
// read_history, with what is expected. The file tests run in a scratch folder that is the working
// directory, so their relative paths start out with nothing there. Damage is put in by writing to
// the file directly between appends, and failures come from a folder or file in the way or from a
// limit on file size. append returns nothing that is checked here: a failure shows up through
// take_problem, which hands over its message and then is empty.
constexpr std::time_t kWhen = 1798264673;  // 2026-12-26T05:57:53Z

// Leaves time unset, since append takes it as its own argument. Addresses 0 and 2 leave a gap, so
// a reader that used the position in the list as the address would be caught.
HistoryLine batch_line() {
  return {.programme = "k55tool",
          .command = "batch",
          .link = "virtual pager, memory box/0002.bin",
          .numbers = {{0, "2005032"}, {2, "2005048"}},
          .outcome = "failed",
          .difference = "Message tone B (EEPROM byte 16): wrote 0xCF, read 0xCE",
          .backup = "/state/k55eedi/backups/20261226-055753-2005032.bin",
          .journal = "run.jsonl",
          .pager = 1};
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HistoryTest : public test::ScratchDir {};

TEST_F(HistoryTest, EachAppendIsOneLineWithItsTimeAndNoEmptyMember) {
  History history("state/k55eedi/history.jsonl");
  history.append(batch_line(), kWhen);
  history.append(
      {.programme = "k55eedi", .command = "F2", .link = "/dev/parport0", .outcome = "read"},
      kWhen + 60);
  // The members left unset in the second line are dropped, except numbers, which is written as {}
  // even when empty. Its time is 60 seconds on, so 05:57:53 becomes 05:58:53.
  EXPECT_EQ(text_of("state/k55eedi/history.jsonl"),
            R"({"time":"2026-12-26T05:57:53Z","programme":"k55tool","command":"batch",)"
            R"("link":"virtual pager, memory box/0002.bin",)"
            R"("numbers":{"address[0].pn":"2005032","address[2].pn":"2005048"},)"
            R"("outcome":"failed","difference":"Message tone B (EEPROM byte 16): wrote 0xCF, )"
            R"(read 0xCE","backup":"/state/k55eedi/backups/20261226-055753-2005032.bin",)"
            R"("journal":"run.jsonl","pager":1})"
            "\n"
            R"({"time":"2026-12-26T05:58:53Z","programme":"k55eedi","command":"F2",)"
            R"("link":"/dev/parport0","numbers":{},"outcome":"read"})"
            "\n");
  EXPECT_EQ(history.take_problem(), "");
  // The mask drops the file type and compares the permission bits alone, which must be exactly
  // 0600.
  EXPECT_EQ(std::filesystem::status("state/k55eedi/history.jsonl").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(HistoryTest, ReadsBackWhatWasWrittenAndPassesOverDamagedLines) {
  History history("history.jsonl");
  history.append(batch_line(), kWhen);
  {
    // The block closes the stream, so its text is in the file before the next append adds to it.
    std::ofstream out("history.jsonl", std::ios::app);
    out << "{\"time\":\"2026-12-26T06:00:00Z\",\"programme\":\"k55tool\"}\n"  // no command
        << "not json\n";
  }
  history.append({.programme = "k55tool", .command = "read", .outcome = "read"}, kWhen);
  {
    std::ofstream out("history.jsonl", std::ios::app);
    out << "{\"time\":\"2026-12-26T06:0";  // cut off by a power cut
  }
  std::vector<int> damaged;
  std::string error;
  const auto lines = read_history("history.jsonl", &damaged, &error);
  ASSERT_TRUE(lines) << error;
  ASSERT_EQ(lines->size(), 2u);
  const HistoryLine& first = (*lines)[0];
  HistoryLine expected = batch_line();
  // batch_line carries no time, so the one made from kWhen is filled in before the two are
  // compared as JSON.
  expected.time = "2026-12-26T05:57:53Z";
  EXPECT_EQ(history_json(first), history_json(expected));
  ASSERT_EQ(first.numbers.size(), 2u);
  EXPECT_EQ(first.numbers[1].address, 2);
  EXPECT_EQ(first.numbers[1].pn, "2005048");
  EXPECT_EQ(first.pager, 1);
  EXPECT_EQ((*lines)[1].command, "read");
  EXPECT_FALSE((*lines)[1].pager);
  // Lines count from 1 and damaged ones keep their number: 1 and 4 are the appended ones, 2 lacks
  // a command, 3 is no JSON and 5 is cut off.
  EXPECT_EQ(damaged, (std::vector<int>{2, 3, 5}));
}

TEST_F(HistoryTest, AMissingHistoryIsEmptyAndAFolderIsNoHistory) {
  std::vector<int> damaged;
  std::string error;
  const auto none = read_history("nothing.jsonl", &damaged, &error);
  ASSERT_TRUE(none) << error;
  EXPECT_TRUE(none->empty());
  std::filesystem::create_directory("folder.jsonl");
  EXPECT_FALSE(read_history("folder.jsonl", &damaged, &error));
  EXPECT_EQ(error, "cannot read folder.jsonl: a folder, not a regular file");
}

// However many lines are lost, the operator hears of it once; the caller
// goes on as if the line had been kept.
TEST_F(HistoryTest, AHistoryThatCannotBeWrittenIsToldOnce) {
  struct Case {
    const char* what;
    void (*make)();
    const char* path;
    const char* told;
  };
  const Case cases[] = {
      {"a folder in its place", [] { std::filesystem::create_directories("a/history.jsonl"); },
       "a/history.jsonl", "cannot open a/history.jsonl: a folder, not a regular file"},
      {"a file in place of its folder", [] { std::ofstream("b"); }, "b/history.jsonl",
       "cannot use the folder b: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    // A new object for each case, because having told a problem is remembered per History, not per
    // programme.
    History history(c.path);
    history.append(batch_line(), kWhen);
    history.append(batch_line(), kWhen);
    // Compares only the start, as the second case's message goes on with a reason that is not
    // spelled out in the table.
    EXPECT_EQ(history.take_problem().rfind(c.told, 0), 0u);
    history.append(batch_line(), kWhen);
    EXPECT_EQ(history.take_problem(), "");
  }
  // A full disk, the limit on file sizes standing in for it.
  History full("full.jsonl");
  {
    // Ten bytes are fewer than the line needs, so the write cannot complete. The block lifts the
    // limit again before the results are checked.
    test::FileSizeLimit limit(10);
    full.append(batch_line(), kWhen);
  }
  EXPECT_EQ(full.take_problem(), "cannot write full.jsonl: File too large");
  EXPECT_EQ(std::filesystem::file_size("full.jsonl"), 0u) << "no torn line is left";
}

// A line cut off by a power cut does not take the next one with it.
TEST_F(HistoryTest, ALineCutOffIsEndedBeforeTheNext) {
  { std::ofstream("history.jsonl") << "{\"time\":\"2026"; }
  History history("history.jsonl");
  history.append(batch_line(), kWhen);
  std::vector<int> damaged;
  std::string error;
  const auto lines = read_history("history.jsonl", &damaged, &error);
  ASSERT_TRUE(lines) << error;
  EXPECT_EQ(lines->size(), 1u);
  EXPECT_EQ(damaged, std::vector<int>{1});
}

TEST(HistoryFile, LiesBesideThePagersMemory) {
  EXPECT_EQ(history_file("/home/op/.local/state/k55eedi/pager.bin"),
            "/home/op/.local/state/k55eedi/history.jsonl");
}

}  // namespace
}  // namespace k55
