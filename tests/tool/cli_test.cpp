// The command line: help, and usage errors that change nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "tool_support.h"

namespace k55::test {
namespace {

class CliTest : public ToolTest {};

TEST_F(CliTest, HelpShowsTheCommandsAndTheBatchForABoxOfPagers) {
  for (const char* flag : {"--help", "-h"}) {
    const Output o = run({flag});
    EXPECT_EQ(o.status, 0);
    for (const char* part :
         {"show FILE [--json]", "check FILE", "diff A B", "set [--force] IN OUT", "read OUT",
          "write [--force] IN", "batch CONFIG --count N", "--resume run.jsonl", "K55EEDI_PORT",
          // A short form shares its line with the help lines, a long one
          // stands above them.
          "\n  verify FILE [--json] read the pager and compare it with FILE, writing\n"
          "                       nothing; exit 1 when they differ\n",
          "\n  set [--force] IN OUT KEY=VALUE...\n                       IN with settings",
          "\n  --version            the version\n\nset takes"})
      EXPECT_NE(o.out.find(part), std::string::npos) << part;
  }
}

// The names come from the table of settings, filled into the help's lines.
TEST_F(CliTest, HelpNamesEverySettingThatSetTakes) {
  const Output o = run({"--help"});
  const char* names =
      "\n\nset takes the record's names: address[1..4].pn, .msgtype, .pnenable,\n"
      ".disptypea to .disptyped; pubbox[0..11].title, .length, .active; hellomsg,\n"
      "msgtonea to msgtoned, powtone, lowcelltone, lcdholdtime, alerttime,\n"
      "msgdisptime, syncdelay, lowcelldelay, numchar, lcdcontbase, gbcns, baudrate,\n"
      "remindalt, chidecode, urgcalltype, repeatcall, dateformat, menumodf,\n"
      "pubcallno, channelfreq, pboxmode. A choice takes its screen text (any case)\n"
      "or its number: baudrate=512, pubbox[3].active=INACTIVE, urgcalltype=4.\n"
      "A folder made inactive takes the folders after it along, as on the screen.\n";
  EXPECT_NE(o.out.find(names), std::string::npos) << o.out;
}

TEST_F(CliTest, VersionIsTheBuildsOne) {
  const Output o = run({"--version"});
  EXPECT_EQ(o.status, 0);
  // The screen's version beside the build's, so that either can be quoted.
  EXPECT_EQ(o.out,
            std::string("k55tool ") + K55_VERSION + " (KRV55 configuration screens V07-01)\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(CliTest, UsageErrorsExitTwoAndTouchNothing) {
  const std::string in = write("in.bin", shipped());
  const std::string out = path("out.bin");
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frob"},
      {"show"},
      {"show", in, in},
      {"show", in, "--jsn"},
      {"check", in, "--jsn"},
      {"check", "--force", in},
      {"diff", in},
      {"set", in},
      {"set", in, out, "--json", "baudrate=512"},
      {"read"},
      {"read", out, out},
      {"write"},
      {"write", in, "--keys"},
      {"verify"},
      {"verify", in, in},
      {"set", "--keys", in},
      {"read", "-", "--json"},
      {"history", "--pn"},
      {"history", "--pn", "20040001"},
      {"history", "--since", "yesterday"},
      {"history", in},
      {"probe", in},
      {"probe", "--force"},
  };
  for (const auto& args : bad) {
    const Output o = run(args, {{"K55EEDI_PAGER", path("pager.bin")}});
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(o.status, 2) << line;
    EXPECT_NE(o.err.find("k55tool: "), std::string::npos) << line;
    EXPECT_NE(o.err.find("--help"), std::string::npos) << line;
    EXPECT_EQ(o.out, "") << line;
  }
  EXPECT_FALSE(exists("out.bin"));
  EXPECT_FALSE(exists("pager.bin"));
}

// Every command line is read by one parser against the command's row; each
// fault names itself.
TEST_F(CliTest, EachUsageErrorSaysWhatIsWrong) {
  const std::string in = write("in.bin", shipped());
  struct Case {
    std::vector<std::string> args;
    std::string told;
  };
  const Case cases[] = {
      {{}, "no command"},
      {{"show", in, in}, "show: wrong number of arguments"},
      {{"check", "--force", in}, "check: takes no --force"},
      {{"batch", in, "--count", "2", "--force"}, "batch: takes no --force"},
      {{"set", "--keys", in}, "set: --keys takes nothing else"},
      {{"batch", in, "--count"}, "batch: --count takes a value"},
      {{"batch", in, "--count", "0"},
       "batch: --count takes a whole number from 1 to 100000, not '0'"},
      {{"batch", in, "--count", "2", "--first", "99999999"},
       "batch: --first takes a whole number from 0 to 9999999, not '99999999'"},
      {{"batch", in, in, "--count", "2"}, "batch: one configuration file only"},
      {{"batch", in}, "batch: takes CONFIG --count N, CONFIG --numbers FILE, or --resume FILE"},
      {{"history", "--pn", "12a"},
       "history: --pn takes a pager number of up to 7 digits, not '12a'"},
      {{"history", "--since", "yesterday"},
       "history: --since takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ (UTC), not "
       "'yesterday'"},
  };
  for (const Case& c : cases) {
    const Output o = run(c.args, {{"K55EEDI_PAGER", path("pager.bin")}});
    EXPECT_EQ(o.status, 2) << c.told;
    EXPECT_EQ(o.err, "k55tool: " + c.told + "\nTry 'k55tool --help'.\n");
  }
  EXPECT_FALSE(exists("pager.bin"));
}

// A date the calendar does not have is refused with the reason, not taken
// as some other day.
TEST_F(CliTest, HistorySinceRefusesADayTheCalendarHasNot) {
  const struct {
    const char* date;
    const char* why;
  } cases[] = {
      {"2026-13-01", "there is no month 13"},
      {"2026-02-30", "February 2026 has no day 30 (it has 28)"},
      {"2028-02-30", "February 2028 has no day 30 (it has 29)"},
      {"2026-04-31T10:00:00Z", "April 2026 has no day 31 (it has 30)"},
      {"2026-01-01T24:00:00Z", "there is no hour 24"},
      {"2026-01-01T10:60:00Z", "there is no minute 60"},
  };
  for (const auto& c : cases) {
    const Output o = run({"history", "--since", c.date}, {{"K55EEDI_PAGER", path("pager.bin")}});
    EXPECT_EQ(o.status, 2) << c.date;
    EXPECT_NE(o.err.find("history: --since takes a date the calendar has (" + std::string(c.why) +
                         "), not '" + c.date + "'"),
              std::string::npos)
        << o.err;
  }
  // Leap days that are there are taken: nothing in the history matches.
  for (const char* date : {"2028-02-29", "2000-02-29T23:59:59Z"})
    EXPECT_EQ(run({"history", "--since", date}, {{"K55EEDI_PAGER", path("pager.bin")}}).status, 1)
        << date;
}

// Outside bytes a message quotes (a junk argument, a bad token of a list,
// a name) reach the terminal escaped, never as a control sequence, and a
// long one is shortened: a clear-screen and a window title are shown as
// text, a megabyte gives a short line.
TEST_F(CliTest, OutsideBytesAreShownEscapedAndShortened) {
  const std::string in = write("in.bin", shipped());
  const std::string junk = "2005000\033[2J\033]0;PWNED\007";
  const std::string huge(1 << 20, '7');
  std::ofstream(path("list.txt")) << junk << " " << huge << "\n";
  const std::vector<std::vector<std::string>> cases = {
      {"frob" + junk},
      {"show", in, "--" + junk},
      {"diff", in, path(junk)},
      {"set", in, path("out.bin"), junk},
      {"set", in, path("out.bin"), junk + "=1"},
      {"set", in, path("out.bin"), "baudrate=" + junk},
      {"history", "--pn", junk},
      {"history", "--since", junk},
      {"batch", in, "--count", junk},
      {"batch", in, "--numbers", path("list.txt"), "--dry-run"},
      {"frob" + huge},
      {"set", in, path("out.bin"), huge},
  };
  for (const auto& args : cases) {
    const Output o = run(args, {{"K55EEDI_PAGER", path("pager.bin")}});
    SCOPED_TRACE(args.back().substr(0, 40));
    EXPECT_NE(o.status, 0);
    EXPECT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find_first_of(std::string("\033\007", 2)), std::string::npos) << o.err;
    EXPECT_LT(o.err.size(), 1000u) << o.err.substr(0, 200);
    if (args.back().find(junk) != std::string::npos || args[0].find(junk) != std::string::npos) {
      EXPECT_NE(o.err.find("\\x1B"), std::string::npos) << o.err;
    }
  }
}

}  // namespace
}  // namespace k55::test
