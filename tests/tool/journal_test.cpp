// The journal of a run: every line on the disk before the next step, a run
// cut at each step of an attempt resumed without a pager counted wrongly or
// skipped, the lock, files that are no journal, and a resume that would be
// another run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "batch_support.h"

namespace k55::test {
namespace {

// What the journal's calls did, in order: "header", "started 1", "verified
// 1" ... for each line written, "sync" for each sync; the meter adds
// "transfer" when the pager lines start to move. A write can be made to fail
// with ENOSPC, after half its bytes when torn.
struct CallLog {
  std::vector<std::string> events;
  int writes = 0;
  int fail_at = 0;  // the write, counted from 1, that fails; 0 for none
  bool torn = false;
};
CallLog g_log;

std::string event_of(const std::string& line) {
  const std::optional<Json> j = JsonReader::parse(line);
  if (!j) return "torn";
  if (j->find("journal") != nullptr) return "header";
  return text(*j, "outcome") + " " + std::to_string(pager_of(*j));
}

ssize_t logged_write(int fd, const void* data, size_t size) {
  const int n = ++g_log.writes;
  if (n == g_log.fail_at + (g_log.torn ? 1 : 0)) {
    errno = ENOSPC;
    return -1;
  }
  if (n == g_log.fail_at) size /= 2;
  g_log.events.push_back(event_of(std::string(static_cast<const char*>(data), size)));
  return ::write(fd, data, size);
}

int logged_fsync(int fd) {
  g_log.events.push_back("sync");
  return ::fsync(fd);
}

class Moves : public TransferMeter {
 public:
  void eeprom_byte() override { moved(); }
  void array_cell() override { moved(); }

 private:
  static void moved() {
    if (g_log.events.empty() || g_log.events.back() != "transfer")
      g_log.events.push_back("transfer");
  }
};

class JournalTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    g_log = CallLog{};
    seams.meter = &moves;
    seams.journal.write = logged_write;
    seams.journal.fsync = logged_fsync;
  }
  // The verified lines of each pager; a line cut off counts for none.
  std::map<int64_t, int> verified(const std::string& name) const {
    std::map<int64_t, int> count;
    std::ifstream in(path(name));
    for (std::string line; std::getline(in, line);) {
      const std::optional<Json> j = JsonReader::parse(line);
      if (j && text(*j, "outcome") == "verified") ++count[pager_of(*j)];
    }
    return count;
  }
  Moves moves;
  BatchSeams seams;
};

TEST_F(JournalTest, EveryLineIsOnTheDiskBeforeTheNextStepAndStartedBeforeThePagerMoves) {
  const Output o =
      batch_with({"--count", "2", "--step", "32", "--journal", path("run.jsonl")}, "\n\n", seams);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> expected{"header",   "sync",       "started 0",  "sync",
                                          "transfer", "verified 0", "sync",       "started 1",
                                          "sync",     "transfer",   "verified 1", "sync"};
  EXPECT_EQ(g_log.events, expected);
}

// A kill before a pager's started line, or a full disk there, leaves the
// pager untouched; one after the write, before its verified line, leaves a
// pager with its numbers that the journal does not know as verified. A
// line the disk took only half of is taken back. Either way the resumed run
// writes that pager, and no pager is verified twice or left out.
TEST_F(JournalTest, ACutAtEachStepOfAnAttemptIsResumedWithNoPagerCountedWronglyOrSkipped) {
  struct Case {
    const char* name;
    int fail_at;  // header 1, pager 1's lines 2 and 3, pager 2's started 4, outcome 5
    bool torn;
    const char* told;
    bool pager1_written;
    const char* note;
  };
  const Case cases[] = {
      {"no started line", 4, false, "No space left on device; pager 2 is not written", false,
       "resuming at pager 2"},
      {"no verified line", 5, false,
       "pager 2 is programmed and verified; its journal line could not be written: No space "
       "left on device",
       true, "note: pager 2 was started and has no outcome in the journal: it is written again"},
      {"a full disk halfway through the verified line", 5, true,
       "pager 2 is programmed and verified; its journal line could not be written: No space "
       "left on device",
       true, "note: pager 2 was started and has no outcome in the journal: it is written again"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string journal = "run" + std::to_string(++n) + ".jsonl";
    const std::string box = "box" + std::to_string(n);
    g_log = CallLog{};
    g_log.fail_at = c.fail_at;
    g_log.torn = c.torn;
    const Output cut = batch_with({"--count", "3", "--step", "32", "--journal", path(journal)},
                                  "\n\n\n", seams, box);
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.err.find(c.told), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("To go on: k55tool batch --resume " + path(journal)), std::string::npos);
    EXPECT_EQ(number_in(box_file(box, 2), 0) == pn(kFirst + kApart), c.pager1_written);
    std::ifstream cut_off(path(journal));
    for (std::string line; std::getline(cut_off, line);)
      EXPECT_TRUE(JsonReader::parse(line)) << "a line cut off is left: " << line;

    const Output rest =
        run_with_input("\n\n\n", {"batch", "--resume", path(journal)}, env(box + "-resumed"));
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_NE(rest.err.find(c.note), std::string::npos) << rest.err;
    EXPECT_EQ(rest.out,
              "batch: 3 verified (2 in this run), 0 skipped, 0 not done, of pagers 1 to 3\n");
    EXPECT_EQ(verified(journal), (std::map<int64_t, int>{{0, 1}, {1, 1}, {2, 1}}));
  }
}

// A kill inside a line leaves it cut off: the resume names it, and its own
// lines start on a line of their own, each one whole.
TEST_F(JournalTest, AJournalCutInsideALineIsResumedOnALineOfItsOwn) {
  const Output first =
      batch({"--count", "2", "--step", "32", "--journal", path("run.jsonl")}, "\nq\n");
  ASSERT_EQ(first.status, 1) << first.err;
  const std::string cut = "{\"time\":\"2026-12-26T05:57:53Z\",\"pager\":1,\"num";
  std::ofstream(path("run.jsonl"), std::ios::app) << cut;
  const Output rest = run_with_input("\n", {"batch", "--resume", path("run.jsonl")}, env("box"));
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.err.find("line 4 is no whole line, cut off while being written"),
            std::string::npos)
      << rest.err;
  std::ifstream in(path("run.jsonl"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], cut);
  for (const size_t n : {4, 5}) EXPECT_TRUE(JsonReader::parse(lines[n])) << lines[n];
  EXPECT_EQ(verified("run.jsonl"), (std::map<int64_t, int>{{0, 1}, {1, 1}}));
}

// A run cut off while its first line was being written started nothing:
// its journal begins again. Any other text keeps the journal from a new run.
TEST_F(JournalTest, AFirstLineCutOffIsBegunAgainAndNothingElseIs) {
  g_log.fail_at = 1;
  g_log.torn = true;
  const std::vector<std::string> options{"--count", "2",         "--step",
                                         "32",      "--journal", path("run.jsonl")};
  const Output cut = batch_with(options, "\n\n", seams);
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("No space left on device; nothing written"), std::string::npos) << cut.err;
  EXPECT_FALSE(exists("box"));
  EXPECT_TRUE(read("run.jsonl").empty()) << "the full disk took back the half line";
  // A kill leaves the half line.
  std::ofstream(path("run.jsonl")) << "{\"journal\":\"k55tool batch\",\"time\":\"2026-12";
  const Output again = batch(options, "\n\n");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(outcomes().size(), 2u);

  std::ofstream(path("notes.jsonl")) << "{\"journal\":\"pager 3 is scratched";
  const Output kept =
      batch({"--count", "2", "--step", "32", "--journal", path("notes.jsonl")}, "\n\n", "box2");
  EXPECT_EQ(kept.status, 2);
  EXPECT_NE(kept.err.find(path("notes.jsonl") +
                          " is not the journal of a k55tool batch run, and is kept as it is: give "
                          "--journal a new file"),
            std::string::npos)
      << kept.err;
  EXPECT_EQ(kept.err.find("--resume"), std::string::npos) << kept.err;
}

// A journal is locked for its run: a second run, or a resume, is refused at
// once, naming the process of the first.
TEST_F(JournalTest, ASecondRunOnALockedJournalIsRefusedNamingTheFirst) {
  const Output first =
      batch({"--count", "3", "--step", "32", "--journal", path("run.jsonl")}, "\n");
  ASSERT_EQ(first.status, 1) << first.err;
  int ready[2];
  int hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(hold[1]);  // so that the parent's close ends the wait
    const int fd = ::open(path("run.jsonl").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &locked, 1);
    char c;
    (void)!::read(hold[0], &c, 1);
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  const Bytes before = read("run.jsonl");
  const std::string named = "journal " + path("run.jsonl") + " is in use by another run (process " +
                            std::to_string(holder) + "); nothing written";
  const Output resumed =
      run_with_input("\n\n", {"batch", "--resume", path("run.jsonl")}, env("box2"));
  EXPECT_EQ(resumed.status, 1);
  EXPECT_NE(resumed.err.find(named), std::string::npos) << resumed.err;
  const Output again =
      batch({"--count", "3", "--step", "32", "--journal", path("run.jsonl")}, "\n", "box2");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find(named), std::string::npos) << again.err;
  EXPECT_FALSE(exists("box2"));
  EXPECT_EQ(read("run.jsonl"), before);
  ::close(hold[1]);
  int status = 0;
  waitpid(holder, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(hold[0]);
}

// Refused before the link opens: nothing waits on a FIFO and no pager is
// written into a journal that keeps nothing.
TEST_F(JournalTest, AJournalThatIsNoRegularFileIsRefusedBeforeTheLink) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string journal;
    const char* kind;
  };
  const Case cases[] = {
      {path("fifo"), "a FIFO"}, {"/dev/null", "a device"}, {path(""), "a folder"}};
  for (const Case& c : cases) {
    for (const char* option : {"--journal", "--resume"}) {
      SCOPED_TRACE(std::string(option) + " " + c.journal);
      const Output o = batch({"--count", "2", "--step", "32", option, c.journal}, "\n\n");
      EXPECT_EQ(o.status, 2);
      EXPECT_NE(
          o.err.find("cannot use journal " + c.journal + ": " + c.kind + ", not a regular file"),
          std::string::npos)
          << o.err;
      EXPECT_FALSE(exists("box"));
    }
  }
}

// A journal in a shared folder: another user's link there, or a journal
// another user owns or may write (and so add "verified" lines to, that a
// resume would skip), is refused before the link, and the file a link
// leads to is not made.
TEST_F(JournalTest, AJournalAnotherUserCouldSteerIsRefusedBeforeTheLink) {
  const Output first =
      batch({"--count", "3", "--step", "32", "--journal", path("run.jsonl")}, "\n");
  ASSERT_EQ(first.status, 1) << first.err;
  std::filesystem::create_symlink(path("elsewhere.jsonl"), path("planted.jsonl"));
  std::filesystem::copy_file(path("run.jsonl"), path("open.jsonl"));
  chmod(path("open.jsonl").c_str(), 0666);
  struct Case {
    std::string journal;
    std::string says;
  };
  std::vector<Case> cases = {
      {path("planted.jsonl"), "journal " + path("planted.jsonl") + " is a symbolic link"},
      {path("open.jsonl"), "journal " + path("open.jsonl") +
                               " can be written by other users: chmod go-w " + path("open.jsonl")}};
  if (geteuid() == 0) {
    std::filesystem::copy_file(path("run.jsonl"), path("theirs.jsonl"));
    ASSERT_EQ(chown(path("theirs.jsonl").c_str(), 65534, 65534), 0);
    cases.push_back({path("theirs.jsonl"), "journal " + path("theirs.jsonl") + " belongs to "});
  }
  for (const Case& c : cases) {
    for (const char* option : {"--journal", "--resume"}) {
      SCOPED_TRACE(std::string(option) + " " + c.journal);
      const Output o = batch({"--count", "2", "--step", "32", option, c.journal}, "\n\n", "box2");
      EXPECT_EQ(o.status, 2);
      EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
      EXPECT_FALSE(exists("box2"));
    }
  }
  EXPECT_FALSE(exists("elsewhere.jsonl"));
}

TEST_F(JournalTest, AResumeThatWouldBeAnotherRunIsRefusedNamingWhatDiffers) {
  const Output first =
      batch({"--count", "3", "--step", "32", "--journal", path("run.jsonl")}, "\n");
  ASSERT_EQ(first.status, 1) << first.err;
  const Bytes before = read("run.jsonl");
  const Output set = run({"set", config, path("other.bin"), "baudrate=512"});
  ASSERT_EQ(set.status, 0) << set.err;
  std::ofstream(path("list.txt")) << "1000000 1000008 1000016 1000024\n";
  struct Case {
    std::vector<std::string> options;
    std::string named;
  };
  const Case cases[] = {
      {{"--count", "4"}, "--count 4 (the run's is 3)"},
      {{"--step", "64", "--first", "1000000"},
       "--step 64 (the run's is 32)\n  --first 1000000 (the run's is 2004000)"},
      {{"--numbers", path("list.txt")},
       "--numbers " + path("list.txt") + " (the run is numbered by --step 32 --first 2004000)"},
      {{path("other.bin")},
       path("other.bin") + " is another configuration than the run's " + config},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> args{"batch", "--resume", path("run.jsonl")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Output o = run_with_input("\n\n\n", args, env("box2"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("refused, nothing written: --resume " + path("run.jsonl") +
                         " continues its own run; given otherwise:\n  " + c.named),
              std::string::npos)
        << o.err;
  }
  // The plan of what is left, nothing written.
  const Output plan = run({"batch", "--resume", path("run.jsonl"), "--dry-run"}, env("box2"));
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("pager 1: 2004000 2004008 2004016 2004024 (verified)\npager 2: 2004032 "
                          "2004040 2004048 2004056\n"),
            std::string::npos)
      << plan.out;
  EXPECT_FALSE(exists("box2"));
  // The same options as the run's are no difference.
  const Output same =
      batch({"--count", "3", "--step", "32", "--resume", path("run.jsonl")}, "q\n", "box2");
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("resuming at pager 2"), std::string::npos) << same.err;
  EXPECT_EQ(read("run.jsonl"), before);

  // A file that is not one of our journals is never appended to.
  std::ofstream(path("notes.txt")) << "pager 3 is scratched\n";
  std::ofstream(path("old.jsonl"))
      << R"({"time":"2026-12-24T21:30:46Z","pager":0,"outcome":"verified"})"
      << "\n";
  for (const char* name : {"notes.txt", "old.jsonl"}) {
    const Bytes held = read(name);
    const Output o = run_with_input("\n", {"batch", "--resume", path(name)}, env("box2"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(path(name) + " is not the journal of a k55tool batch run"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(read(name), held);
  }
}

// A run numbered from a list has no step or first number of its own: a
// resume given either, even the step a stepped run would take by default,
// is refused naming it.
TEST_F(JournalTest, AResumeOfAListedRunGivenAStepOrAFirstNumberIsRefusedNamingIt) {
  std::ofstream(path("list.txt")) << "2005000 2005008 2005016 2005024\n"
                                  << "2005032 2005040 2005048 2005056\n";
  const Output first = batch({"--numbers", path("list.txt"), "--journal", path("run.jsonl")}, "\n");
  ASSERT_EQ(first.status, 1) << first.err;
  const std::string listed = " (the run's numbers come from the list " + path("list.txt") + ")";
  for (const auto& [option, value] : {std::pair{"--step", "8"}, std::pair{"--first", "2005000"}}) {
    SCOPED_TRACE(option);
    const Output o =
        run_with_input("\n", {"batch", "--resume", path("run.jsonl"), option, value}, env("box2"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("given otherwise:\n  " + std::string(option) + " " + value + listed),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(exists("box2"));
  }
}

// A journal whose line gives a pager other numbers than the run's plan (a
// journal edited, or another run's lines pasted in) would have a resume skip
// a pager never written with its numbers: it is refused, the line named.
TEST_F(JournalTest, ALineWithOtherNumbersThanThePlansIsRefusedNamingIt) {
  const Output first =
      batch({"--count", "3", "--step", "32", "--journal", path("run.jsonl")}, "\n\n");
  ASSERT_EQ(first.status, 1) << first.err;
  std::string text;
  {
    std::ifstream in(path("run.jsonl"));
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string wanted = "\"2004040\"";  // pager 1's second number, on lines 4 and 5
  const size_t at = text.rfind(wanted);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, wanted.size(), "\"2004048\"");
  std::ofstream(path("run.jsonl"), std::ios::trunc) << text;
  const Output o = run_with_input("\n\n", {"batch", "--resume", path("run.jsonl")}, env("box2"));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(
      o.err.find("journal " + path("run.jsonl") + " line 5: pager 1 is not what this run gives it"),
      std::string::npos)
      << o.err;
  EXPECT_FALSE(exists("box2"));
}

}  // namespace
}  // namespace k55::test
