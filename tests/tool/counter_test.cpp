// At the counter: the history of every k55tool transfer and its listing,
// verify, the --json of every command, and "did you mean".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "json_parse.h"
#include "link/clock.h"
#include "pager/memory_file.h"
#include "tool_support.h"

namespace k55::test {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Fixture for runs that share one virtual pager and one state folder, so what an earlier run
// wrote, and the history it left, is still there for later runs of the same test. The order of
// runs inside a test therefore matters. It offers two valid files to tell apart: the shipped
// configuration and a copy that differs in baud rate and message tone B.
class CounterTest : public ToolTest {
 protected:
  // The second file is made by the tool itself, without the pager's environment, so no history
  // line exists when a test begins. A fatal failure here keeps the test body from running, so no
  // test sees an empty other_file.
  void SetUp() override {
    ToolTest::SetUp();
    shipped_file = write("shipped.bin", shipped());
    ASSERT_EQ(run({"set", shipped_file, path("other.bin"), "baudrate=512", "msgtoneb=CF00"}).status,
              0);
    other_file = path("other.bin");
  }
  // The pager file and state folder stay the same from call to call; the fault applies just to the
  // run given this environment. With null the fault variable is left out altogether, not set to an
  // empty text.
  Env env(const char* faults = nullptr) const {
    Env e = {{"K55EEDI_PAGER", path("pager.bin")}, {"XDG_STATE_HOME", path("state")}};
    if (faults != nullptr) e.emplace_back("K55EEDI_PAGER_FAULT", faults);
    return e;
  }
  // The tool adds its own k55eedi folder below XDG_STATE_HOME; the backups and the batch journals
  // land beside this file, in backups/ and runs/.
  std::string history_path() const { return path("state/k55eedi/history.jsonl"); }
  // The history, a parsed object per line.
  std::vector<Json> history() const { return json_lines(history_path()); }
  // A case's arguments with the fixture's files put in for their names.
  std::vector<std::string> named(std::vector<std::string> args) const {
    for (std::string& a : args) {
      if (a == "OTHER") a = other_file;
      if (a == "SHIPPED") a = shipped_file;
      if (a == "READ") a = path("read.bin");
    }
    return args;
  }
  std::string shipped_file;
  std::string other_file;
};

// A missing member gives "(none)" instead of a null dereference, so a failed expectation prints
// something readable, and a case table can also expect a member to be absent.
std::string text(const Json& j, const char* name) {
  const Json* member = j.find(name);
  return member != nullptr ? member->text : std::string("(none)");
}

// Every member of an object, for a check that nothing unexpected is there.
std::vector<std::string> names(const Json& j) {
  // The names come in the order the object lists them, so comparing with a vector pins the order
  // of the members as well as their presence.
  std::vector<std::string> all;
  for (const auto& [key, value] : j.members) all.push_back(key);
  return all;
}

// Each pair ends in a space, the last one too, so the expected texts must end in a space as well.
// The indexes here count from 0 while the set command counts from 1: address[1].pn=2005000 given
// to set turns up as address[0].pn.
std::string numbers(const Json& line) {
  const Json* n = line.find("numbers");
  if (n == nullptr) return "(none)";
  std::string all;
  for (const auto& [key, value] : n->members) all += key + "=" + value.text + " ";
  return all;
}

// The four numbers lie 8 apart and so span 32, which is why the batch tests use --step 32: pager 0
// ends at 2004024 and pager 1 starts at 2004032, with no number given twice.
constexpr const char* kShippedNumbers =
    "address[0].pn=2004000 address[1].pn=2004008 address[2].pn=2004016 address[3].pn=2004024 ";

// The cases run in order against one pager, each expected to add exactly one line to the history,
// whether it succeeds or fails. Moving a case changes what the verify cases find.
TEST_F(CounterTest, EveryTransferOfTheToolIsALineOfTheHistory) {
  struct Case {
    std::vector<std::string> args;
    const char* faults;
    int status;
    const char* outcome;
    // An empty difference or reason means the member must be missing from the line, not that it
    // may hold anything; see how the loop turns it into "(none)".
    const char* difference;  // the start of it
    const char* reason;
    bool backup;
  };
  // The flip fault alters what is read back, not what is stored: the write of SHIPPED fails, yet
  // the later verify without the fault finds the same configuration. A read keeps a backup even
  // when it fails; write and verify name none.
  const Case cases[] = {
      {{"write", "OTHER"}, nullptr, 0, "verified", "", "", false},
      {{"write", "SHIPPED"}, "flip", 1, "failed", "Message tone B (EEPROM byte 16)", "", false},
      {{"read", "READ"}, nullptr, 0, "read", "", "", true},
      {{"read", "READ"}, "noeeprom", 1, "failed", "", "every EEPROM byte read as 0xFF", true},
      // The pager holds the shipped configuration since the write that failed.
      {{"verify", "SHIPPED"}, nullptr, 0, "same", "", "", false},
      {{"verify", "OTHER"}, nullptr, 1, "different", "Message tone B (EEPROM byte 17)", "", false},
      {{"verify", "OTHER"}, "no5001", 1, "failed", "", "every array cell read as 1", false},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    const std::vector<std::string> args = named(c.args);
    SCOPED_TRACE(args[0] + " " + args[1] + " " + (c.faults ? c.faults : ""));
    const Output o = run(args, env(c.faults));
    EXPECT_EQ(o.status, c.status) << o.err;
    const std::vector<Json> lines = history();
    // The count goes up before the comparison, so a transfer that leaves no line, or two, stops
    // the test at the case that caused it.
    ASSERT_EQ(lines.size(), ++count);
    const Json& l = lines.back();
    // YYYY-MM-DDTHH:MM:SSZ is 20 characters, so this checks the shape of the time without
    // depending on the clock.
    EXPECT_EQ(text(l, "time").size(), 20u);
    EXPECT_EQ(text(l, "programme"), "k55tool");
    EXPECT_EQ(text(l, "command"), args[0]);
    EXPECT_EQ(text(l, "link").rfind("virtual pager, memory " + path("pager.bin"), 0), 0u);
    EXPECT_EQ(text(l, "outcome"), c.outcome);
    EXPECT_EQ(text(l, "difference").rfind(*c.difference ? c.difference : "(none)", 0), 0u);
    EXPECT_EQ(text(l, "reason").rfind(*c.reason ? c.reason : "(none)", 0), 0u);
    EXPECT_EQ(l.find("backup") != nullptr, c.backup);
    if (c.backup) {
      EXPECT_TRUE(std::filesystem::exists(text(l, "backup")));
    }
    // A journal belongs to batch runs; a single transfer must not name one.
    EXPECT_EQ(l.find("journal"), nullptr);
  }
  // Nothing moved: a pager without power, a file that fails the check.
  EXPECT_EQ(run({"write", other_file}, env("nopower")).status, 1);
  // One changed bit is enough for the file to fail the check, so the write is refused before a
  // transfer starts and adds no line.
  Bytes bad = shipped();
  bad[0] ^= 1;
  EXPECT_EQ(run({"write", write("bad.bin", bad)}, env()).status, 1);
  EXPECT_EQ(history().size(), count);
}

// The input is one Enter per pager, then r to repeat the second after its failure, so two pagers
// give three attempts. The repeat succeeds, so the run as a whole exits 0 although the history
// keeps the failed attempt.
TEST_F(CounterTest, EveryAttemptOfABatchIsKeptWithItsJournalAndPager) {
  // The folder has to exist before the run so that the fault file can be put in it. Fault files
  // count pagers from 1, the history from 0: 0002.faults belongs to the pager the history calls 1.
  std::filesystem::create_directories(path("box"));
  std::ofstream(path("box/0002.faults")) << "flip\n";
  Env e = {{"K55EEDI_PAGER", path("box") + "/"}, {"XDG_STATE_HOME", path("state")}};
  const Output o = run_with_input(
      "\n\nr\n",
      {"batch", shipped_file, "--count", "2", "--step", "32", "--journal", path("run.jsonl")}, e);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<Json> lines = history();
  ASSERT_EQ(lines.size(), 3u);
  const char* outcomes[] = {"verified", "failed", "verified"};
  const int pagers[] = {0, 1, 1};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(lines[i], "command"), "batch");
    EXPECT_EQ(text(lines[i], "outcome"), outcomes[i]);
    EXPECT_EQ(text(lines[i], "journal"), path("run.jsonl"));
    ASSERT_NE(lines[i].find("pager"), nullptr);
    EXPECT_EQ(lines[i].find("pager")->number, pagers[i]);
    EXPECT_TRUE(std::filesystem::exists(text(lines[i], "backup")));
  }
  // Pager 1 gets the file's numbers plus 1 × 32: 2004000 becomes 2004032, and 2004024 becomes
  // 2004056.
  EXPECT_EQ(numbers(lines[1]),
            "address[0].pn=2004032 address[1].pn=2004040 address[2].pn=2004048 "
            "address[3].pn=2004056 ");
  EXPECT_EQ(text(lines[1], "difference"), "Message tone B (EEPROM byte 16): wrote 0xCF, read 0xCE");
}

// However many transfers a run makes, a history that cannot be written is
// said once, and every transfer goes on as if it had been kept.
TEST_F(CounterTest, AHistoryThatCannotBeWrittenIsToldOnceAndNothingFails) {
  // A folder standing where the history file should be makes opening it fail, whatever the rights
  // of the user running the tests.
  std::filesystem::create_directories(history_path());
  const Output w = run({"write", other_file}, env());
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.err.find("k55tool: history not written: cannot open " + history_path() +
                       ": a folder, not a regular file\n"),
            std::string::npos)
      << w.err;
  // The warning must not stand for a skipped write: the pager really holds the file afterwards.
  EXPECT_EQ(read("pager.bin"), read("other.bin"));
  const Output b =
      run_with_input("\n\n\n", {"batch", shipped_file, "--count", "3", "--step", "32"},
                     {{"K55EEDI_PAGER", path("box") + "/"}, {"XDG_STATE_HOME", path("state")}});
  EXPECT_EQ(b.status, 0) << b.err;
  // Three transfers each meet the same obstacle, so a warning per transfer would count 3 here.
  size_t told = 0;
  for (size_t at = b.err.find("history not written"); at != std::string::npos;
       at = b.err.find("history not written", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << b.err;
}

// Three transfers are made, and the new number is in the last two. The first read finds a fresh
// pager with the shipped numbers, so 2004008, which is never changed, matches all three while
// 2005000 matches two.
TEST_F(CounterTest, HistoryListsTheTransfersOfAPagerNumberNewestLast) {
  ASSERT_EQ(run({"read", path("before.bin")}, env()).status, 0);
  ASSERT_EQ(run({"set", shipped_file, path("customer.bin"), "address[1].pn=2005000"}).status, 0);
  ASSERT_EQ(run({"write", path("customer.bin")}, env()).status, 0);
  ASSERT_EQ(run({"read", path("after.bin")}, env()).status, 0);

  const Output all = run({"history"}, env());
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3);
  const Output customer = run({"history", "--pn", "2005000"}, env());
  ASSERT_EQ(customer.status, 0) << customer.err;
  const std::string lines = customer.out;
  const size_t write_at = lines.find("k55tool write  verified  2005000 2004008 2004016 2004024\n");
  const size_t read_at = lines.find("k55tool read  read  2005000 2004008 2004016 2004024  backup " +
                                    path("state/k55eedi/backups/"));
  EXPECT_NE(write_at, std::string::npos) << lines;
  EXPECT_NE(read_at, std::string::npos) << lines;
  EXPECT_LT(write_at, read_at) << "newest last";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  // The customer's backup by its name too.
  const std::string backup = lines.substr(lines.find(" backup ", read_at) + 8);
  // The name of the backup ends in the pager's first number, so a customer's file can be found
  // without the history.
  EXPECT_NE(backup.find("-2005000.bin"), std::string::npos) << backup;

  const Output short_number = run({"history", "--pn", "2004008"}, env());
  EXPECT_EQ(std::count(short_number.out.begin(), short_number.out.end(), '\n'), 3);
  // No match is exit 1 with nothing on standard output, the same as for a state folder that has no
  // history yet.
  const Output nobody = run({"history", "--pn", "1234567"}, env());
  EXPECT_EQ(nobody.status, 1);
  EXPECT_EQ(nobody.out, "");
  const Output future = run({"history", "--since", "2999-01-01"}, env());
  EXPECT_EQ(future.status, 1);
  // Both filters apply together; a date before every transfer must leave the result of --pn
  // unchanged.
  const Output past = run({"history", "--since", "2000-01-01T00:00:00Z", "--pn", "2005000"}, env());
  EXPECT_EQ(past.out, customer.out);
  EXPECT_EQ(run({"history"}, {{"XDG_STATE_HOME", path("empty")}}).status, 1);
}

// A short number is the seven-digit one it stands for, as a pager shows it.
TEST_F(CounterTest, HistoryOfAShortNumberListsTheTransfersOfItsSevenDigits) {
  ASSERT_EQ(run({"set", shipped_file, path("low.bin"), "address[1].pn=0005000"}).status, 0);
  ASSERT_EQ(run({"write", path("low.bin")}, env()).status, 0);
  ASSERT_EQ(run({"read", path("after.bin")}, env()).status, 0);
  const Output low = run({"history", "--pn", "5000"}, env());
  ASSERT_EQ(low.status, 0) << low.err;
  EXPECT_EQ(std::count(low.out.begin(), low.out.end(), '\n'), 2) << low.out;
  EXPECT_NE(low.out.find("k55tool write  verified  0005000 2004008"), std::string::npos) << low.out;
  // 500 stands for 0000500. It occurs inside 0005000, so a search by substring would wrongly list
  // these transfers.
  EXPECT_EQ(run({"history", "--pn", "500"}, env()).status, 1);
}

// Every --json is one object on one line that a strict reader takes whole,
// with "ok" true exactly when the status is 0.
TEST_F(CounterTest, EveryJsonIsOneStrictObjectWithItsOk) {
  struct Case {
    std::vector<std::string> args;
    const char* faults;
    int status;
    std::vector<std::string> members;
  };
  const std::vector<std::string> transfer_members = {"file",  "transfer", "bytes",
                                                     "cells", "findings", "ok"};
  Bytes bad = shipped();
  // This value makes the file fail the check, to show that a failing check still gives the same
  // members.
  bad[33] = 99;
  const std::string bad_file = write("bad.bin", bad);
  // The order matters here too: the pager takes OTHER, then SHIPPED despite the flip, which is why
  // verify differs from OTHER and agrees with SHIPPED. The history cases come last so that there
  // are transfers to list. The trace in the loop reads args[1], so a case needs at least two
  // arguments.
  const Case cases[] = {
      {{"check", "SHIPPED", "--json"}, nullptr, 0, {"file", "findings", "ok"}},
      {{"check", bad_file, "--json"}, nullptr, 1, {"file", "findings", "ok"}},
      {{"diff", "SHIPPED", "SHIPPED", "--json"}, nullptr, 0, {"a", "b", "settings", "raw", "ok"}},
      {{"diff", "SHIPPED", "OTHER", "--json"}, nullptr, 1, {"a", "b", "settings", "raw", "ok"}},
      {{"write", "--json", "OTHER"}, nullptr, 0, transfer_members},
      {{"write", "SHIPPED", "--json"}, "flip", 1, transfer_members},
      {{"verify", "OTHER", "--json"}, nullptr, 1, transfer_members},
      {{"verify", "SHIPPED", "--json"}, nullptr, 0, transfer_members},
      {{"read", "READ", "--json"}, nullptr, 0, {"file", "transfer", "findings", "ok"}},
      {{"read", "READ", "--json"}, "noeeprom", 1, {"file", "transfer", "findings", "ok"}},
      {{"history", "--json"}, nullptr, 0, {"history", "transfers", "ok"}},
      {{"history", "--json", "--pn", "1"}, nullptr, 1, {"history", "transfers", "ok"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = named(c.args);
    SCOPED_TRACE(args[0] + " " + args[1] + " " + (c.faults ? c.faults : ""));
    const Output o = run(args, env(c.faults));
    EXPECT_EQ(o.status, c.status) << o.err;
    // Together with the parse below, a single newline proves that nothing else was printed beside
    // the object.
    ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
    const std::optional<Json> j = JsonReader::parse(o.out);
    ASSERT_TRUE(j) << o.out;
    EXPECT_EQ(names(*j), c.members);
    ASSERT_NE(j->find("ok"), nullptr);
    EXPECT_EQ(j->find("ok")->truth, c.status == 0);
  }
  // The transfer is the line the history kept.
  const Output v = run({"verify", shipped_file, "--json"}, env("flip"));
  const std::optional<Json> j = JsonReader::parse(v.out);
  ASSERT_TRUE(j) << v.out;
  const Json* t = j->find("transfer");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(text(*t, "outcome"), "different");
  EXPECT_EQ(numbers(*t), kShippedNumbers);
  EXPECT_EQ(j->find("bytes")->number, 1);
  EXPECT_EQ(j->find("cells")->number, 0);
  // New transfers go to the end of the file, so its last line is the verify just made. It must
  // appear in the output character for character, so both have to be written in the same form.
  std::ifstream in(history_path());
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  EXPECT_NE(v.out.find(last), std::string::npos) << v.out << "\n" << last;
}

// No --journal is given, so the run makes its own below the state folder. Pagers count from 0, so
// two of them give 1 as the last.
TEST_F(CounterTest, TheBatchSummaryInJson) {
  const Output o =
      run_with_input("\n\n", {"batch", shipped_file, "--count", "2", "--step", "32", "--json"},
                     {{"K55EEDI_PAGER", path("box") + "/"}, {"XDG_STATE_HOME", path("state")}});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::optional<Json> j = JsonReader::parse(o.out);
  ASSERT_TRUE(j) << o.out;
  EXPECT_EQ(names(*j),
            (std::vector<std::string>{"config", "journal", "verified", "skipped", "not_done",
                                      "verified_in_run", "first", "last", "ok"}));
  EXPECT_EQ(j->find("journal")->text.rfind(path("state/k55eedi/runs/"), 0), 0u)
      << "the run's own journal";
  EXPECT_EQ(j->find("verified")->number, 2);
  EXPECT_EQ(j->find("last")->number, 1);
  EXPECT_TRUE(j->find("ok")->truth);
}

TEST_F(CounterTest, VerifyComparesWithoutWriting) {
  ASSERT_EQ(run({"write", other_file}, env()).status, 0);
  const Output same = run({"verify", other_file}, env());
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.err.find("the pager holds " + other_file), std::string::npos) << same.err;

  const Output differs = run({"verify", shipped_file}, env());
  EXPECT_EQ(differs.status, 1);
  // A comparison wrote nothing: the difference is told as the file's and the pager's.
  EXPECT_NE(differs.err.find("2 bytes, 2 cells differ; first difference: Message tone B (EEPROM "
                             "byte 17): the file holds 0xFC, the pager holds 0x00"),
            std::string::npos)
      << differs.err;
  EXPECT_EQ(read("pager.bin"), read("other.bin")) << "nothing written";
  EXPECT_FALSE(exists("state/k55eedi/backups")) << "a comparison keeps no backup";

  // A pager that does not answer exits 1 like a real difference, so the text has to tell them
  // apart: these runs must not say that anything differs.
  for (const char* fault : {"noeeprom", "no5001", "nopower"}) {
    SCOPED_TRACE(fault);
    const Output silent = run({"verify", other_file}, env(fault));
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.err.find("differ"), std::string::npos) << silent.err;
  }
  EXPECT_NE(run({"verify", other_file}, env("noeeprom"))
                .err.find("every EEPROM byte read as 0xFF: nothing answered on the serial-EEPROM "
                          "lines; nothing to compare"),
            std::string::npos);
  // A file that cannot be read is exit 2, kept apart from the 1 of a comparison that differs or
  // fails.
  EXPECT_EQ(run({"verify", path("missing.bin")}, env()).status, 2);
}

TEST_F(CounterTest, AMistypedNameGetsTheNearestValidOne) {
  struct Case {
    std::vector<std::string> args;
    const char* told;
  };
  // Names of settings are matched with their case, unlike the screen texts of choices, so BAUDRATE
  // is refused and merely suggested as baudrate.
  const Case cases[] = {
      {{"set", "SHIPPED", "OUT", "lcdhodltime=010"},
       "lcdhodltime: no such setting; did you mean 'lcdholdtime'?"},
      {{"set", "SHIPPED", "OUT", "adress[1].pn=2004000"},
       "adress[1].pn: no such setting; did you mean 'address[1].pn'?"},
      {{"set", "SHIPPED", "OUT", "BAUDRATE=512"},
       "BAUDRATE: no such setting; did you mean 'baudrate'?"},
      {{"shw", "SHIPPED"}, "unknown command 'shw'; did you mean 'show'?"},
      {{"verfy", "SHIPPED"}, "unknown command 'verfy'; did you mean 'verify'?"},
      {{"check", "SHIPPED", "--jsno"}, "check: unknown option '--jsno'; did you mean '--json'?"},
      {{"batch", "SHIPPED", "--count", "2", "--stpe", "32"},
       "batch: unknown option '--stpe'; did you mean '--step'?"},
      {{"history", "--pm", "2004000"}, "history: unknown option '--pm'; did you mean '--pn'?"},
  };
  // The names are replaced here and not by named(), which does not know OUT.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a == "SHIPPED") a = shipped_file;
      if (a == "OUT") a = path("out.bin");
    }
    const Output o = run(args, env());
    EXPECT_EQ(o.status, 2) << c.told;
    EXPECT_NE(o.err.find(c.told), std::string::npos) << o.err;
  }
  // Nothing near: no guess.
  const Output far = run({"frobnicate"});
  // The whole message is compared, so a far-fetched suggestion added to it would fail the test.
  EXPECT_EQ(far.err, "k55tool: unknown command 'frobnicate'\nTry 'k55tool --help'.\n");
  EXPECT_FALSE(exists("out.bin"));
}

TEST_F(CounterTest, SetKeysListsEveryNameSetTakes) {
  const Output o = run({"set", "--keys"});
  EXPECT_EQ(o.status, 0);
  // The list follows the table's order from the first address on. The keys below are searched with
  // a newline on both sides, so a longer name that contains one does not count.
  EXPECT_EQ(o.out.rfind("address[1].pn\naddress[1].msgtype\n", 0), 0u) << o.out;
  for (const char* key : {"\npubbox[11].active\n", "\nlcdholdtime\n", "\npboxmode\n"})
    EXPECT_NE(o.out.find(key), std::string::npos) << key;
}

// A link another programme holds refuses with 1 in every command.
TEST_F(CounterTest, ALinkInUseGivesOneEverywhere) {
  VirtualClock clock;
  std::string error;
  // The pager stays held for as long as this pointer lives, so it must outlast the loop. The clock
  // is declared first and is therefore destroyed after it.
  auto held = pager::FilePager::open(clock, path("pager.bin"), {}, &error);
  ASSERT_NE(held, nullptr) << error;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"read", path("x.bin")},
                                             {"write", other_file},
                                             {"verify", other_file},
                                             {"probe"},
                                             {"batch", other_file, "--count", "1"}}) {
    // Every command gets the Enter, though batch is the one that waits for it before a pager;
    // without it that case might end before the link is tried.
    const Output o = run_with_input("\n", args, env());
    EXPECT_EQ(o.status, 1) << args[0] << "\n" << o.err;
    EXPECT_NE(o.err.find("is in use"), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace k55::test
