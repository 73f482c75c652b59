// The table of commands: each command's own help, and the completion and the
// manual page, which are written by hand, held to the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tool_support.h"

namespace k55::test {
namespace {

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

std::string source_dir() {
  const char* dir = std::getenv("K55_SOURCE_DIR");
  return dir != nullptr ? dir : "";
}

std::set<std::string> names_of(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

class CommandsTest : public ToolTest {
 protected:
  // What Tab offers after each line of words (the last the one being
  // completed), asked of the completion script in one bash, in a folder
  // that holds one file, F.
  std::vector<std::set<std::string>> completions(
      const std::vector<std::vector<std::string>>& lines) {
    std::filesystem::create_directory(path("here"));
    std::ofstream(path("here/F")) << "";
    std::ofstream cases(path("cases"));
    // An empty word is written as @, as read drops an empty last field.
    for (const auto& words : lines) {
      for (const std::string& w : words) cases << (w.empty() ? "@" : w) << "|";
      cases << "\n";
    }
    cases.close();
    const std::string script = R"(
. )" + std::string(kBashCompletion) +
                               R"(
. "$1"
while IFS='|' read -r -a COMP_WORDS; do
  [[ ${COMP_WORDS[-1]} == @ ]] && COMP_WORDS[-1]=
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _k55tool 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" "--end"
done < ../cases
)";
    std::ofstream(path("complete.sh")) << script;
    const std::string command = "cd '" + path("here") + "' && bash --norc ../complete.sh '" +
                                source_dir() + "/completion/k55tool'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::vector<std::set<std::string>> offered(1);
    char line[512];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string word(line);
      if (!word.empty() && word.back() == '\n') word.pop_back();
      if (word == "--end") {
        offered.emplace_back();
      } else if (!word.empty()) {
        offered.back().insert(word);
      }
    }
    if (pipe != nullptr) {
      EXPECT_EQ(pclose(pipe), 0);
    }
    offered.pop_back();
    EXPECT_EQ(offered.size(), lines.size());
    offered.resize(lines.size());
    return offered;
  }
};

TEST_F(CommandsTest, EachCommandShowsItsOwnHelpAndDoesNothingElse) {
  for (const Command& command : tool_commands()) {
    const Output o = run({command.name, "--help"}, {{"K55EEDI_PAGER", path("pager.bin")}});
    EXPECT_EQ(o.status, 0) << command.name;
    EXPECT_EQ(o.out.rfind("Usage: k55tool " + std::string(command.usage[0]) + "\n", 0), 0u)
        << o.out;
    EXPECT_EQ(o.err, "") << command.name;
  }
  EXPECT_EQ(run({"diff", "--help"}).out,
            "Usage: k55tool diff A B [--json]\n\n"
            "The settings that differ, then the bytes and cells.\n");
  // Every form, and the range of each number.
  const Output batch = run({"batch", "--help"});
  for (const char* part :
       {"Usage: k55tool batch CONFIG --count N", "\n   or: k55tool batch --resume",
        "\nCONFIG to N pagers in a row, pager k with the numbers of its active\n",
        "gives the summary as JSON.\n\n--count takes a whole number from 1 to "
        "100000.\n--step takes a whole number from 1 to 9999999.\n"})
    EXPECT_NE(batch.out.find(part), std::string::npos) << part << "\n" << batch.out;
  // --help after the words and options shows the help and writes nothing;
  // the line is read in order, so a fault before --help is told.
  const std::string in = write("in.bin", shipped());
  EXPECT_EQ(run({"write", "--force", in, "--help"}, {{"K55EEDI_PAGER", path("pager.bin")}}).status,
            0);
  EXPECT_FALSE(exists("pager.bin"));
  const Output fault = run({"show", "--jsn", "--help"});
  EXPECT_EQ(fault.status, 2);
  EXPECT_EQ(fault.out, "");
}

TEST_F(CommandsTest, TheCompletionOffersTheTablesCommandsAndOptions) {
  ASSERT_TRUE(std::filesystem::exists(kBashCompletion)) << "bash-completion is not installed";
  ASSERT_FALSE(source_dir().empty()) << "K55_SOURCE_DIR is not set";
  std::vector<std::vector<std::string>> lines = {{"k55tool", ""}};
  std::vector<std::set<std::string>> wanted = {names_of(first_words(tool_commands()))};
  for (const Command& command : tool_commands()) {
    lines.push_back({"k55tool", command.name, "--"});
    wanted.push_back(names_of(option_names(command)));
    // After an option that takes a value: a file name, or nothing to offer.
    for (const Option& option : command.options) {
      if (option.takes == Takes::nothing) continue;
      lines.push_back({"k55tool", command.name, option.name, ""});
      wanted.push_back(option.takes == Takes::file ? std::set<std::string>{"F"}
                                                   : std::set<std::string>{});
    }
  }
  const std::vector<std::set<std::string>> offered = completions(lines);
  for (size_t i = 0; i < lines.size() && i < offered.size(); ++i) {
    std::string line;
    for (const std::string& w : lines[i]) line += w + " ";
    EXPECT_EQ(offered[i], wanted[i]) << line;
  }
}

// Roff's \- as a plain -.
std::string plain(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\-") == 0) ++i;
    out += text[i];
  }
  return out;
}

// Every option a line of roff names: --, then letters and inner dashes.
std::vector<std::string> options_in(const std::string& line) {
  const std::string text = plain(line);
  std::vector<std::string> found;
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                 (text[end] == '-' && end + 1 < text.size() &&
                                  std::islower(static_cast<unsigned char>(text[end + 1])))))
      ++end;
    if (end > at + 2) found.push_back(text.substr(at, end - at));
    at = end - 2;
  }
  return found;
}

// The synopsis of the manual page: each entry's first word after k55tool,
// and every option named in it.
std::map<std::string, std::set<std::string>> manual_synopsis(const std::string& page) {
  std::ifstream in(page);
  std::map<std::string, std::set<std::string>> found;
  bool inside = false;
  std::string entry;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) inside = line == ".SH SYNOPSIS";
    if (!inside) continue;
    if (line.rfind(".B k55tool ", 0) == 0) {
      const std::string rest = line.substr(11);
      const size_t space = rest.find(' ');
      entry = plain(rest.substr(0, space));
      found[entry];
      line = space == std::string::npos ? "" : rest.substr(space);
    }
    if (entry.empty()) continue;
    for (const std::string& option : options_in(line)) found[entry].insert(option);
  }
  return found;
}

TEST_F(CommandsTest, TheManualPagesSynopsisNamesTheTablesCommandsAndOptions) {
  ASSERT_FALSE(source_dir().empty()) << "K55_SOURCE_DIR is not set";
  const auto synopsis = manual_synopsis(source_dir() + "/doc/k55tool.1");
  std::set<std::string> commands;
  for (const auto& [name, options] : synopsis) commands.insert(name);
  EXPECT_EQ(commands, names_of(first_words(tool_commands())));
  for (const Command& command : tool_commands()) {
    const auto found = synopsis.find(command.name);
    if (found != synopsis.end()) {
      EXPECT_EQ(found->second, names_of(option_names(command))) << command.name;
    }
  }
}

}  // namespace
}  // namespace k55::test
