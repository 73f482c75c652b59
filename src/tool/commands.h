// k55tool's commands as rows: each names its words, its options (and what
// their values must be), the function that runs it and its help lines. The
// command line is read against a row; --help and "did you mean" are read off
// the rows, and a test holds the completion and the manual page to them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/link_setup.h"
#include "tool/streams.h"
#include "transfer/stop_signals.h"

namespace k55 {

// What follows an option on the command line.
enum class Takes {
  nothing,  // a flag
  number,   // a whole number within the option's range
  file,     // a file name
  text,     // anything its check lets through
};

// What a value should be ("a date, YYYY-MM-DD ..."), or empty when
// `value` is one.
using ValueCheck = std::string (*)(const std::string& value);

struct Option {
  const char* name;
  Takes takes = Takes::nothing;
  int64_t low = 0;  // the range of a number
  int64_t high = 0;
  ValueCheck check = nullptr;  // a text's or a file's; none lets any through
  // A flag that stands alone: no other word or option beside it.
  bool alone = false;
};

// A command line read against a row.
struct Parsed {
  std::vector<std::string> words;             // the arguments that are no option
  std::set<std::string> flags;                // the flags given
  std::map<std::string, std::string> values;  // each valued option's last value
  std::string problem;                        // why the line does not fit the row
  bool help = false;                          // --help came before any fault

  bool flag(const std::string& name) const { return flags.count(name) != 0; }
  // The option's value, or nullptr when it was not given.
  const std::string* value(const std::string& name) const;
  // A number option's value, already checked against its range.
  std::optional<int64_t> number(const std::string& name) const;
};

// What a command's function is given.
struct Call {
  const Parsed& args;
  Streams io;
  const Environment& env;
  StopSignals& signals;
};

inline constexpr int kAnyWords = -1;

// How many arguments that are no option a command takes, and what is told
// when there are more or fewer.
struct Words {
  int fewest;
  int most;  // or kAnyWords
  const char* miscounted = "wrong number of arguments";
};

struct Command {
  const char* name;
  Words words;
  std::vector<Option> options;
  int (*run)(const Call& call);
  std::vector<const char*> usage;  // its forms, each as it follows "k55tool "
  std::vector<const char*> help;   // what it does, as --help breaks its lines
};

// The line after the command's name (args[0]) read against its row: the
// options, each value checked, in their order, then the number of words.
// The first problem found ends the reading.
Parsed parse(const std::vector<std::string>& args, const Command& command);

// The names of a row's options, in the row's order.
std::vector<std::string> option_names(const Command& command);
// The name of every command, then --help and --version: what may come first.
std::vector<std::string> first_words(std::span<const Command> commands);

// Words filled into lines of at most 76 characters.
std::string filled(const std::string& text);
// One entry of --help: the forms at the left, the help lines in the column
// beside them (on the first form's line when it is short enough).
std::string help_entry(const std::vector<const char*>& usage, const std::vector<const char*>& help);
// The entries of the rows, one after the other.
std::string help_entries(std::span<const Command> commands);
// `k55tool COMMAND --help`: the row's forms, what it does, and the range of
// each number it takes.
std::string command_help(const Command& command);

}  // namespace k55
