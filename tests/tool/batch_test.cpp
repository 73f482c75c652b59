// batch: whole production runs on a box of virtual pagers, with the journal,
// a pager that fails and is tried again, and a run cut off and resumed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch_support.h"

namespace k55::test {
namespace {

TEST_F(BatchTest, FortyPagersEachNumberedVerifiedAndRecordedWithOneTriedAgain) {
  // The seventh pager of the box is badly seated once: a bit reads back wrong.
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0007.faults")) << "flip\n";
  const std::string input = std::string(7, '\n') + "r\n" + std::string(33, '\n');
  const Output o = batch({"--count", "40", "--step", "32", "--journal", path("run.jsonl")}, input);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "batch: 40 verified, 0 skipped, 0 not done, of pagers 1 to 40\n");
  EXPECT_NE(o.err.find("Next: pager 40 (40 of 40), numbers 2005248 2005256 2005264 2005272."),
            std::string::npos);

  const std::vector<Json> lines = outcomes();
  ASSERT_EQ(lines.size(), 41u);
  const Json& failed = lines[6];
  EXPECT_EQ(pager_of(failed), 6);
  EXPECT_EQ(text(failed, "outcome"), "failed");
  EXPECT_EQ(text(failed, "difference"), "Message tone B (EEPROM byte 16): wrote 0xCF, read 0xCE");
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t k = static_cast<int64_t>(i < 7 ? i : i - 1);
    SCOPED_TRACE("journal line " + std::to_string(i + 1));
    EXPECT_EQ(pager_of(lines[i]), k);
    if (i != 6) {
      EXPECT_EQ(text(lines[i], "outcome"), "verified");
    }
    EXPECT_EQ(text(lines[i], "time").size(), 20u);
    const Json* numbers = lines[i].find("numbers");
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->members.size(), 4u);
    for (int a = 0; a < 4; ++a) {
      EXPECT_EQ(text(*numbers, ("address[" + std::to_string(a) + "].pn").c_str()),
                pn(kFirst + 8 * a + kApart * k));
    }
    // What the pager held before it was written, kept as every read is.
    const std::string backup = text(lines[i], "backup");
    EXPECT_EQ(backup.rfind(path("state/k55eedi/backups/"), 0), 0u) << backup;
    EXPECT_TRUE(std::filesystem::exists(backup)) << backup;
  }
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("pager " + std::to_string(k));
    EXPECT_EQ(number_in(box_file("box", k + 1), 0), pn(kFirst + kApart * k));
    EXPECT_EQ(number_in(box_file("box", k + 1), 3), pn(kFirst + 24 + kApart * k));
  }
  EXPECT_FALSE(exists("box/0041.bin"));
  EXPECT_FALSE(exists("box/0007.faults"));
}

TEST_F(BatchTest, ARunCutOffResumesFromItsJournalAlone) {
  const std::vector<std::string> first{"--count", "10",      "--step",    "32",
                                       "--first", "1000000", "--journal", path("run.jsonl")};
  // Four pagers, then the input ends, as when the operator is cut off.
  const Output cut = batch(first, std::string(4, '\n'));
  EXPECT_EQ(cut.status, 1) << cut.err;
  EXPECT_EQ(cut.out, "batch: 4 verified, 0 skipped, 6 not done, of pagers 1 to 10\n");
  EXPECT_NE(cut.err.find("To go on: k55tool batch --resume " + path("run.jsonl") + "\n"),
            std::string::npos)
      << cut.err;
  // The power fails while the fifth pager's first line is being written.
  std::ofstream(path("run.jsonl"), std::ios::app) << R"({"time":"2026-12-24T21:30:46Z","pag)";

  // A journal that is not there, or a second start into the same journal,
  // is refused before anything is written.
  const Output missing =
      run_with_input("\n", {"batch", "--resume", path("none.jsonl")}, env("box2"));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot use journal " + path("none.jsonl") + ": No such file"),
            std::string::npos)
      << missing.err;
  const Output again = batch(first, "\n", "box2");
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("already holds a run; --resume"), std::string::npos) << again.err;
  EXPECT_FALSE(exists("box2"));

  const Output rest =
      run_with_input(std::string(6, '\n'), {"batch", "--resume", path("run.jsonl")}, env("box2"));
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.err.find("line 10 is no whole line, cut off while being written"),
            std::string::npos)
      << rest.err;
  EXPECT_NE(rest.err.find("resuming at pager 5"), std::string::npos);
  // The closing line counts the whole box, the pagers done before too.
  EXPECT_EQ(rest.out,
            "batch: 10 verified (6 in this run), 0 skipped, 0 not done, of pagers 1 to 10\n");
  // The pagers left in the box are the resumed run's, each its pager's file.
  EXPECT_EQ(number_in(box_file("box2", 5), 0), pn(1000000 + 4 * kApart));
  EXPECT_EQ(number_in(box_file("box2", 10), 0), pn(1000000 + 9 * kApart));
  EXPECT_FALSE(exists(box_file("box2", 1)));

  // The cut line stays on a line of its own; every pager is verified once.
  std::ifstream in(path("run.jsonl"));
  std::vector<int64_t> verified;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const std::optional<Json> j = JsonReader::parse(line);
    if (lines == 9) {
      EXPECT_EQ(line, R"({"time":"2026-12-24T21:30:46Z","pag)");
      continue;
    }
    ASSERT_TRUE(j) << line;
    if (text(*j, "outcome") == "verified") verified.push_back(pager_of(*j));
  }
  EXPECT_EQ(verified, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  const Output done = run({"batch", config, "--resume", path("run.jsonl")}, env("box3"));
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "batch: every pager of the run is verified; nothing to do\n");
}

TEST_F(BatchTest, APagerSkippedOrARunStoppedIsNeverCountedDone) {
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0002.faults")) << "nopower";
  const Output o =
      batch({"--count", "4", "--step", "32", "--journal", path("run.jsonl")}, "\n\ns\n\nq\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "batch: 2 verified, 1 skipped, 1 not done, of pagers 1 to 4\n");
  EXPECT_NE(o.err.find("No power supply error!\nPager 2 not done: r retries, s skips it"),
            std::string::npos)
      << o.err;
  const std::vector<Json> lines = outcomes();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(text(lines[1], "outcome"), "failed");
  EXPECT_EQ(text(lines[1], "reason"), "No power supply error!");
  EXPECT_EQ(text(lines[1], "backup"), "(none)");  // nothing read, nothing written
  EXPECT_EQ(text(lines[2], "outcome"), "skipped");
  EXPECT_EQ(pager_of(lines[2]), 1);
  // Pager 3 went to the next pager of the box; q ended the run before pager 4.
  EXPECT_EQ(pager_of(lines[3]), 2);
  EXPECT_EQ(text(lines[3], "outcome"), "verified");
  EXPECT_EQ(number_in("box/0003.bin", 0), "2004064");
  EXPECT_FALSE(exists("box/0004.bin"));

  // The resumed run does the skipped pager and the one never reached, and
  // only these.
  const Output rest = run_with_input("\n\n", {"batch", "--resume", path("run.jsonl")}, env("box2"));
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.err.find("note: pager 2 was skipped: it is written again"), std::string::npos)
      << rest.err;
  EXPECT_EQ(rest.out,
            "batch: 4 verified (2 in this run), 0 skipped, 0 not done, of pagers 1 to 4\n");
  EXPECT_EQ(number_in("box2/0002.bin", 0), "2004032");
  EXPECT_EQ(number_in("box2/0004.bin", 0), "2004096");
  EXPECT_FALSE(exists("box2/0001.bin"));
  EXPECT_FALSE(exists("box2/0003.bin"));
}

// --auto reads no answer between pagers: the power-detect line tells each
// swap. A pager not yet on at the start is waited for; a retry waits for the
// pager to be seated again.
TEST_F(BatchTest, AutoMovesOnWhenThePagerIsSwapped) {
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0001.faults")) << "unseated\n";
  std::ofstream(path("box/0002.faults")) << "flip\n";
  const Output o =
      batch({"--count", "3", "--step", "32", "--auto", "--journal", path("run.jsonl")}, "r\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "batch: 3 verified, 0 skipped, 0 not done, of pagers 1 to 3\n");
  EXPECT_EQ(o.err.find("Next:"), std::string::npos) << o.err;
  for (const char* told : {
           "Put pager 1 on the cable (1 of 3), numbers 2004000 2004008 2004016 2004024.\n"
           "On the cable: pager 1 (1 of 3)",
           "Take pager 1 off the cable.\nPut pager 2 on the cable (2 of 3), numbers 2004032",
           "Pager 2 not done: r retries, s skips it, q ends the run [r]: \n"
           "Take pager 2 off the cable.\nPut pager 2 on the cable (2 of 3)",
           "Take pager 2 off the cable.\nPut pager 3 on the cable (3 of 3)",
       }) {
    EXPECT_NE(o.err.find(told), std::string::npos) << told << "\nin:\n" << o.err;
  }
  const std::vector<Json> lines = outcomes();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(text(lines[1], "outcome"), "failed");
  EXPECT_EQ(text(lines[2], "outcome"), "verified");
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(number_in(box_file("box", k + 1), 0), pn(kFirst + kApart * k));

  // Without answers a failed pager ends the run, never counted done.
  std::filesystem::create_directories(path("box2"));
  std::ofstream(path("box2/0002.faults")) << "flip\n";
  const Output stopped = batch({"--count", "3", "--step", "32", "--auto"}, "", "box2");
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.out, "batch: 1 verified, 0 skipped, 2 not done, of pagers 1 to 3\n");
}

// --first numbers the first active address; the others keep their distance,
// and an inactive address keeps the file's number.
TEST_F(BatchTest, FirstNumbersTheFirstActiveAddress) {
  const Output set = run({"set", config, path("three.bin"), "address[1].pnenable=INACTIVE"});
  ASSERT_EQ(set.status, 0) << set.err;
  config = path("three.bin");
  const Output o =
      batch({"--count", "2", "--step", "24", "--first", "1000000", "--journal", path("run.jsonl")},
            "\n\n");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<Json> lines = outcomes();
  ASSERT_EQ(lines.size(), 2u);
  const Json* numbers = lines[1].find("numbers");
  ASSERT_NE(numbers, nullptr);
  ASSERT_EQ(numbers->members.size(), 3u);
  EXPECT_EQ(text(*numbers, "address[1].pn"), "1000024");
  EXPECT_EQ(text(*numbers, "address[2].pn"), "1000032");
  EXPECT_EQ(text(*numbers, "address[3].pn"), "1000040");
  EXPECT_EQ(number_in("box/0002.bin", 2), "1000032");
  EXPECT_EQ(number_in("box/0002.bin", 0), "2004000");
}

struct Unnumbered {
  std::vector<std::string> options;
  const char* refusal;
};

TEST_F(BatchTest, ARunThatCannotBeNumberedIsRefusedBeforeAnythingIsWritten) {
  const Unnumbered cases[] = {
      {{"--count", "2", "--step", "8"},
       "pager 2: Address 1 (PN 2004008) is the number of pager 1 Address 2; a --step of 32 keeps "
       "the pagers' numbers apart"},
      {{"--count", "2", "--step", "32", "--first", "2007660"},
       "pager 1: Address 2 (PN 2007668): Adr. input err! (Range: 0000008-2007663, "
       "2007672-2045055, 2045064-2097143)"},
      {{"--count", "3", "--step", "32", "--first", "2097100"},
       "pager 2: Address 3 (PN 2097148): Adr. input err!"},
      {{"--count", "2", "--step", "9999999"}, "pager 2: Address 1 (PN 12003999): Adr. input err!"},
  };
  for (const Unnumbered& c : cases) {
    SCOPED_TRACE(c.refusal);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--journal", path("run.jsonl")});
    const Output o = batch(options, "\n\n\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(std::string("k55tool: refused, nothing written: ") + c.refusal),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(exists("box"));
    EXPECT_FALSE(exists("run.jsonl"));
  }
  Bytes none = shipped();
  // Every address inactive: the disable cells of both arrays set.
  for (int cell : {kArray1, kArray1 + 19, kArray2, kArray2 + 19}) none[cell] = 1;
  config = write("none.bin", none);
  const Output o = batch({"--count", "2"}, "\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("has no active address to number"), std::string::npos) << o.err;
}

TEST_F(BatchTest, OptionsThatMakeNoRunAreBadUsage) {
  const std::vector<std::string> bad[] = {
      {},
      {"--step", "32"},
      {"--count", "0"},
      {"--count", "many"},
      {"--count", "100001"},
      {"--count", "2", "--step", "0"},
      {"--count", "2", "--first", "-8"},
      {"--count", "2", "--first"},
      {"--count", "2", "--automatic"},
      {"--count", "2", "other.bin"},
      {"--count", "2", "--journal", "a.jsonl", "--resume", "b.jsonl"},
      {"--numbers", "list.txt", "--step", "32"},
      {"--numbers"},
  };
  for (const std::vector<std::string>& options : bad) {
    const Output o = batch(options, "\n");
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("k55tool: batch: "), std::string::npos) << o.err;
  }
  EXPECT_FALSE(exists("box"));
}

// Without --step the run takes the smallest step, in whole frames, that
// gives every pager numbers of its own, and says so first.
TEST_F(BatchTest, WithoutAStepTheSmallestThatKeepsThePagersApartIsTaken) {
  const struct {
    Numbers numbers;
    int64_t count;
    int64_t step;
  } cases[] = {
      {{{0, 2004000}, {1, 2004008}, {2, 2004016}, {3, 2004024}}, 40, 32},
      {{{0, 2004000}, {1, 2004008}, {2, 2004016}, {3, 2004024}}, 1, 8},
      {{{0, 2004000}, {1, 2004064}}, 2, 8},   // pager 1's first is 2004008
      {{{0, 2004000}, {1, 2004064}}, 9, 24},  // 16 would give pager 4 pager 0's second
      {{{0, 2004000}, {2, 2004003}}, 40, 8},  // apart by their frames
  };
  for (const auto& c : cases) EXPECT_EQ(smallest_step(c.numbers, c.count), c.step) << c.count;

  const Output o = batch({"--count", "3", "--journal", path("run.jsonl")}, "\n\n\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.rfind("step 32: the smallest that gives each pager numbers of its own, each in "
                        "its frame (--step chooses another)\njournal: ",
                        0),
            0u)
      << o.err;
  EXPECT_EQ(number_in("box/0003.bin", 0), pn(kFirst + 2 * kApart));
  EXPECT_EQ(journal()[0].find("step")->number, 32);
}

// Which pagers of a box are done and which are left, from its journal,
// without taking the journal from a run that goes on.
TEST_F(BatchTest, TheStateOfABoxShowsWhatIsDoneAndWhatIsLeft) {
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0002.faults")) << "nopower";
  std::ofstream(path("box/0004.faults")) << "flip";
  const Output o = batch({"--count", "6", "--journal", path("run.jsonl")}, "\n\ns\n\n\nq\n");
  EXPECT_EQ(o.status, 1) << o.err;
  const Output state = run({"batch", "--status", path("run.jsonl")});
  EXPECT_EQ(state.status, 1) << state.err;
  EXPECT_EQ(state.out, "box: " + config + " to 6 pagers, numbered by --step 32 --first 2004000; " +
                           "journal " + path("run.jsonl") +
                           "\n"
                           "verified 2: 1, 3\n"
                           "skipped 1: 2\n"
                           "left 3: 4-6\n"
                           "  pager 4: failed\n");
  const Output rest =
      run_with_input("\n\n\n\n", {"batch", "--resume", path("run.jsonl")}, env("box2"));
  EXPECT_EQ(rest.status, 0) << rest.err;
  const Output done = run({"batch", "--status", path("run.jsonl")});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_NE(done.out.find("\nverified 6: 1-6\nskipped 0\nleft 0\n"), std::string::npos) << done.out;

  EXPECT_EQ(run({"batch", "--status", path("run.jsonl"), "--count", "2"}).status, 2);
  const Output none = run({"batch", "--status", path("none.jsonl")});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("cannot read journal " + path("none.jsonl")), std::string::npos);
}

// A run skipped through to its end is still not done.
TEST_F(BatchTest, ASkippedPagerKeepsTheRunFromCountingAsDone) {
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0002.faults")) << "nopower";
  const Output o = batch({"--count", "2", "--step", "32"}, "\n\ns\n");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "batch: 1 verified, 1 skipped, 0 not done, of pagers 1 to 2\n");
  EXPECT_NE(o.err.find("To go on: k55tool batch --resume "), std::string::npos) << o.err;
}

// A customer's list: each line the numbers of one pager's active addresses,
// however they are spaced.
TEST_F(BatchTest, NumbersFromAnUnevenListGoToThePagersLineByLine) {
  std::ofstream(path("list.txt")) << "2005000, 2005008 2005016,2005024\n"
                                  << "  1500000\t1500008 ,1500016   1500024  \r\n"
                                  << "16 24 32 40\n";
  const Output o = batch({"--numbers", path("list.txt"), "--journal", path("run.jsonl")}, "\n\n\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "batch: 3 verified, 0 skipped, 0 not done, of pagers 1 to 3\n");
  EXPECT_EQ(number_in("box/0001.bin", 3), "2005024");
  EXPECT_EQ(number_in("box/0002.bin", 0), "1500000");
  EXPECT_EQ(number_in("box/0003.bin", 1), "0000024");
  const std::vector<Json> lines = outcomes();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(text(*lines[2].find("numbers"), "address[3].pn"), "0000040");
  // The journal keeps the list: --resume goes on without it.
  const std::vector<Json> whole = journal();
  const Json* list = whole[0].find("list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), 3u);
  EXPECT_EQ(list->items[1].items[2].text, "1500016");
}

TEST_F(BatchTest, AListIsCheckedBeforeAnythingIsWrittenAndARefusalNamesItsLine) {
  const std::string good = "2005000 2005008 2005016 2005024\n";
  struct Case {
    std::string list;
    std::string refusal;
  };
  const Case cases[] = {
      {good + "2005032 2005040 2005048\n", "line 2: 3 numbers for the 4 active addresses"},
      {good + "2005032 2005040 2005048 2005056 2005064\n",
       "line 2: 5 numbers for the 4 active addresses"},
      {good + "2005032 2005040 20050x8 2005056\n",
       "line 2: '20050x8' is no pager number (up to seven digits)"},
      {good + "2005032 2005040 20050480 2005056\n", "line 2: '20050480' is no pager number"},
      {good + "\n" + good, "line 2: no numbers (one line for each pager)"},
      {good + "2005032 2005040 2005016 2005056\n",
       "line 2: Address 3 (PN 2005016) is the number of LIST line 1 Address 3\n"},
      {good + "2005032 2005041 2005048 2005056\n",
       "line 2: Address 1 (PN 2005032): Frames of Adr 1 & 2 must be same!"},
      {"2007664 2007672 2007680 2007688\n", "line 1: Address 1 (PN 2007664): Adr. input err!"},
      {"", "holds no pager's numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    std::ofstream(path("list.txt")) << c.list;
    const Output o = batch({"--numbers", path("list.txt"), "--journal", path("run.jsonl")}, "\n\n");
    EXPECT_EQ(o.status, 1);
    std::string refusal = c.refusal;
    if (const size_t at = refusal.find("LIST"); at != std::string::npos)
      refusal.replace(at, 4, path("list.txt"));
    EXPECT_NE(o.err.find("k55tool: refused, nothing written: " + path("list.txt") + " " + refusal),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(exists("box"));
    EXPECT_FALSE(exists("run.jsonl"));
  }
  const Output missing = batch({"--numbers", path("none.txt")}, "\n");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read " + path("none.txt")), std::string::npos) << missing.err;
}

// Only a regular file of a list's size is read: a device would be read
// without end, and a FIFO with no writer would wait for ever.
TEST_F(BatchTest, AListThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::ofstream(path("huge.txt")) << "2005000 2005008 2005016 2005024\n";
  std::filesystem::resize_file(path("huge.txt"), kMostListBytes + 1);
  struct Case {
    std::string list;
    std::string says;
  };
  const Case cases[] = {
      {"/dev/zero", "cannot read /dev/zero: a device, not a regular file"},
      {path("fifo"), "cannot read " + path("fifo") + ": a FIFO, not a regular file"},
      {path(""), "a folder, not a regular file"},
      {path("huge.txt"), "cannot read " + path("huge.txt") + ": larger than " +
                             std::to_string(kMostListBytes) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const Output o = batch({"--numbers", c.list, "--dry-run"}, "");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// A run resumed into the same box of virtual pagers leaves each pager's file
// holding that pager: the box is the run's pagers, as the journal names them.
TEST_F(BatchTest, AResumeIntoTheSameBoxKeepsEachPagerInItsOwnFile) {
  const std::vector<std::string> run{"--count", "4",         "--step",
                                     "32",      "--journal", path("run.jsonl")};
  const Output first = batch(run, "\n\n");
  ASSERT_EQ(first.out, "batch: 2 verified, 0 skipped, 2 not done, of pagers 1 to 4\n") << first.err;
  const Output rest = run_with_input("\n\n", {"batch", "--resume", path("run.jsonl")}, env("box"));
  ASSERT_EQ(rest.status, 0) << rest.err;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("pager " + std::to_string(k));
    EXPECT_EQ(number_in(box_file("box", k + 1), 0), pn(kFirst + kApart * k));
  }
  EXPECT_FALSE(exists(box_file("box", 5)));
}

// Enter at the question after a pager that was not done does what the
// prompt's default says: the pager is tried again.
TEST_F(BatchTest, EnterAtTheRetryQuestionRetries) {
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0002.faults")) << "flip\n";
  const Output o =
      batch({"--count", "2", "--step", "32", "--journal", path("run.jsonl")}, "\n\n\n");
  EXPECT_NE(o.err.find("Pager 2 not done: r retries, s skips it, q ends the run [r]: "),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "batch: 2 verified, 0 skipped, 0 not done, of pagers 1 to 2\n");
}

// A list saved by a spreadsheet is taken, and the run says how it read it;
// a refusal names the file's own lines, past the header row.
TEST_F(BatchTest, AListFromASpreadsheetIsTakenAndItsLinesNamedAsTheFileHasThem) {
  std::ofstream(path("box.csv")) << "\xEF\xBB\xBF\"PN 1\";\"PN 2\";\"PN 3\";\"PN 4\"\r\n"
                                 << "\"8\";\"16\";\"24\";\"32\"\r\n"
                                 << "\"40\";\"48\";\"56\";\"64\"\r\n;;;\r\n";
  const Output o = batch({"--numbers", path("box.csv"), "--dry-run"}, "");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "note: " + path("box.csv") +
                       ": 2 pagers, read past a byte-order mark, a header row (line 1), ';' "
                       "between fields, quoted fields and 1 blank line at the end\n");
  EXPECT_NE(o.out.find("pager 2: 0000040 0000048 0000056 0000064\n"), std::string::npos) << o.out;

  std::ofstream(path("box.csv")) << "PN 1;PN 2;PN 3;PN 4\n8;16;24\n40;48;56;64\n72\n";
  const Output short_lines = batch({"--numbers", path("box.csv")}, "\n");
  EXPECT_EQ(short_lines.status, 1);
  EXPECT_NE(short_lines.err.find("refused, nothing written: " + path("box.csv") +
                                 " has 2 bad lines:\n"
                                 "  line 2: 3 numbers for the 4 active addresses\n"
                                 "  line 4: 1 number for the 4 active addresses\n"),
            std::string::npos)
      << short_lines.err;
  EXPECT_FALSE(exists("box"));
}

// The whole plan and the check's verdict; no link, no journal, no state.
TEST_F(BatchTest, ADryRunShowsThePlanAndItsVerdictAndTouchesNothing) {
  const Output o = batch({"--count", "3", "--step", "32", "--dry-run"}, "");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "plan: " + config + " to 3 pagers, numbered by --step 32 --first 2004000\n" +
                "pager 1: 2004000 2004008 2004016 2004024\n"
                "pager 2: 2004032 2004040 2004048 2004056\n"
                "pager 3: 2004064 2004072 2004080 2004088\n"
                "check: every pager encodes and no number is given twice; nothing written\n");
  const Output refused =
      batch({"--count", "2", "--step", "8", "--dry-run", "--journal", path("run.jsonl")}, "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("pager 2: 2004008 2004016 2004024 2004032\ncheck: refused: pager 2: "
                             "Address 1 (PN 2004008) is the number of pager 1 Address 2"),
            std::string::npos)
      << refused.out;
  std::ofstream(path("list.txt")) << "8 16 24 32\n";
  const Output listed = batch({"--numbers", path("list.txt"), "--dry-run"}, "");
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("numbered from the list " + path("list.txt") +
                            "\npager 1: 0000008 0000016 0000024 0000032\n"),
            std::string::npos)
      << listed.out;
  EXPECT_FALSE(exists("box"));
  EXPECT_FALSE(exists("run.jsonl"));
  EXPECT_FALSE(exists("state"));
}

// Raises the stop signal at chosen EEPROM bytes, or array cells, of the
// whole run, as an operator's Ctrl+C does.
class SignalsAt : public TransferMeter {
 public:
  SignalsAt(StopSignals& signals, std::vector<int> at, std::vector<int> at_cells = {})
      : signals_(signals), at_(std::move(at)), at_cells_(std::move(at_cells)) {}
  void eeprom_byte() override { raise(at_, ++bytes_); }
  void array_cell() override { raise(at_cells_, ++cells_); }

 private:
  void raise(const std::vector<int>& at, int now) {
    for (const int n : at)
      if (n == now) note_signal(signals_, SIGINT);
  }
  StopSignals& signals_;
  std::vector<int> at_;
  std::vector<int> at_cells_;
  int bytes_ = 0;
  int cells_ = 0;
};

// Pager 1 moves 384 EEPROM bytes (the read, the write, the verification);
// pager 2's write starts at byte 513.
TEST_F(BatchTest, AStopSignalFinishesThePagerAndASecondStopsItBetweenPages) {
  struct Case {
    std::vector<int> at;
    std::vector<int> at_cells;
    const char* told;
    const char* outcome;
    const char* reason;
    const char* summary;
  };
  const Case cases[] = {
      {{530},
       {},
       "Finishing pager 2; press Ctrl+C again to stop after the current page",
       "verified",
       "(none)",
       "batch: 2 verified, 0 skipped, 1 not done, of pagers 1 to 3\n"},
      {{530, 531},
       {},
       "Stopping pager 2 after the current page",
       "interrupted",
       "interrupted after EEPROM page 3 of 16: the pager must be written again",
       "batch: 1 verified, 0 skipped, 2 not done, of pagers 1 to 3\n"},
      // In pager 2's read, before anything is written to it: the first
      // signal ends the read, in its EEPROM part or at its arrays' end (cells
      // 343 to 456).
      {{400},
       {},
       "Stopping the read of pager 2; nothing is written",
       "interrupted",
       "interrupted in the read before the write: nothing written, the pager is still to be "
       "written",
       "batch: 1 verified, 0 skipped, 2 not done, of pagers 1 to 3\n"},
      {{},
       {456, 456},
       "Stopping the read of pager 2; nothing is written",
       "interrupted",
       "interrupted in the read before the write: nothing written, the pager is still to be "
       "written",
       "batch: 1 verified, 0 skipped, 2 not done, of pagers 1 to 3\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    const std::string journal = "run" + std::to_string(++n) + ".jsonl";
    StopSignals signals;
    SignalsAt meter(signals, c.at, c.at_cells);
    BatchSeams seams;
    seams.meter = &meter;
    seams.signals = &signals;
    const Output o = batch_with({"--count", "3", "--step", "32", "--journal", path(journal)},
                                "\n\n\n", seams, "box" + std::to_string(n));
    EXPECT_EQ(o.status, 128 + SIGINT);
    EXPECT_NE(o.err.find(c.told), std::string::npos) << o.err;
    EXPECT_EQ(o.out, c.summary);
    EXPECT_NE(o.err.find("To go on: k55tool batch --resume " + path(journal)), std::string::npos);
    const std::vector<Json> lines = outcomes(journal);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pager_of(lines[1]), 1);
    EXPECT_EQ(text(lines[1], "outcome"), c.outcome);
    EXPECT_EQ(text(lines[1], "reason"), c.reason);
    EXPECT_EQ(signals.held, 0);
    // Only a pager whose write went on to its end holds its numbers.
    EXPECT_EQ(number_in(box_file("box" + std::to_string(n), 2), 0) == pn(kFirst + kApart),
              std::string(c.outcome) == "verified");
  }
  // The interrupted pager is written again.
  const Output rest =
      run_with_input("\n\n", {"batch", "--resume", path("run2.jsonl")}, env("box-resumed"));
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.err.find("note: pager 2 was interrupted: it is written again"), std::string::npos);
  EXPECT_EQ(number_in("box-resumed/0002.bin", 0), pn(kFirst + kApart));
}

}  // namespace
}  // namespace k55::test
