/*
 * Checks how the command line is recognised as a request for information, and what the help text
 * must contain. The first test feeds argument lists to info_request; the others search the output
 * of help_text for required words and for the entries of link_kinds(). A link kind added to that
 * list is therefore checked without a change here.
 */
#include "app/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/link_setup.h"

namespace k55 {
namespace {

// Only the argument right after the programme name counts, and it must match exactly, including
// case. Help followed by 5001 still informs, while 5001 followed by help does not.
TEST(Usage, OnlyHelpAndVersionAsFirstArgumentInform) {
  struct Case {
    std::vector<const char*> args;
    InfoRequest request;
  };
  const Case cases[] = {
      {{"k55eedi", "--help"}, InfoRequest::Help},
      {{"k55eedi", "-h"}, InfoRequest::Help},
      {{"k55eedi", "--version"}, InfoRequest::Version},
      {{"k55eedi", "--help", "5001"}, InfoRequest::Help},
      {{"k55eedi"}, InfoRequest::None},
      {{"k55eedi", "5001", "--help"}, InfoRequest::None},
      {{"k55eedi", "--HELP"}, InfoRequest::None},
      {{"k55eedi", "-help"}, InfoRequest::None},
      {{"k55eedi", "--version2"}, InfoRequest::None},
      {{"k55eedi", ""}, InfoRequest::None},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = c.args;
    // Ends the list with a null pointer as main receives it; the count passed below leaves it out.
    argv.push_back(nullptr);
    EXPECT_EQ(info_request(static_cast<int>(c.args.size()), argv.data()), c.request)
        << (c.args.size() > 1 ? c.args[1] : "(none)");
  }
}

TEST(Usage, HelpNamesBothModesEveryLinkTheEnvironmentAndTheMemoryInUse) {
  const std::string help = help_text("/data/pagers/one.bin");
  for (const char* part :
       {"k55eedi 5001", "--version", "K55EEDI_PORT", "K55EEDI_PAGER", "K55EEDI_PAGER_FAULT",
        "K55EEDI_CLOCK", "K55EEDI_TRACE", "ESCDELAY", "/dev/parport0", "/dev/gpiochip0",
        "K55EEDI_GPIO", "ftdi:SERIAL", "K55EEDI_FTDI", "history.jsonl", "now /data/pagers/one.bin"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

// The help tells every kind of link and what each reads, within 80 columns.
TEST(Usage, HelpTellsEveryKindOfLinkWithItsOptions) {
  const std::string help = help_text("/data/pagers/one.bin");
  for (const LinkKind& kind : link_kinds()) {
    // Looks up each line of the kind's help by itself, so the indentation in the full text does
    // not matter.
    std::istringstream parts(kind.help);
    for (std::string part; std::getline(parts, part);) {
      EXPECT_NE(help.find(part), std::string::npos) << kind.name << ": " << part;
    }
    for (const LinkOption& o : kind.options) {
      // The variable must open its own indented line. The space after it keeps a longer name with
      // the same beginning from matching.
      EXPECT_NE(help.find("\n  " + std::string(o.variable) + " "), std::string::npos) << o.variable;
    }
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace k55
