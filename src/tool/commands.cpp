/*
 * Parses a command's arguments against its table row and builds the help texts from the same rows.
 * parse hands each option to take_option, which checks and stores its value, and gathers the rest
 * as words; it then checks flags that must stand alone, and the word count. The first fault is put
 * in Parsed::problem and ends the parsing, so callers look there before using the values. The help
 * functions read the same names and ranges, which keeps the help in step with what is accepted.
 */
#include "tool/commands.h"

#include <cctype>
#include <cstring>

#include "model/shown.h"
#include "tool/nearest.h"

namespace k55 {

namespace {

// Bounds the text that filled() wraps; the lines of help_entry are taken as written.
constexpr size_t kHelpWidth = 76;
// Where the help lines of an entry of --help begin.
constexpr size_t kHelpColumn = 23;

// A whole number of up to ten digits from `low` to `high`.
std::optional<int64_t> number_of(const std::string& text, int64_t low, int64_t high) {
  // Ten digits reach 9999999999 at most, so the sum below cannot overflow an int64_t. Leading
  // zeros count towards the ten, and a sign is refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string range_text(const Option& option) {
  return "a whole number from " + std::to_string(option.low) + " to " + std::to_string(option.high);
}

// What the option's value should be, or empty when it is one.
std::string misfit(const Option& option, const std::string& value) {
  if (option.takes == Takes::number) {
    return number_of(value, option.low, option.high) ? "" : range_text(option);
  }
  return option.check != nullptr ? option.check(value) : "";
}

// Names must match in full, so "--count=5" is not --count and ends as an unknown option.
const Option* option_named(const Command& command, const std::string& name) {
  for (const Option& option : command.options)
    if (name == option.name) return &option;
  return nullptr;
}

// The option at args[*i] taken into `p`, its value with it.
void take_option(const std::vector<std::string>& args, size_t* i, const Option& option,
                 const std::string& command, Parsed& p) {
  const std::string& name = args[*i];
  if (option.takes == Takes::nothing) {
    p.flags.insert(name);
    return;
  }
  if (*i + 1 == args.size()) {
    p.problem = command + ": " + name + " takes a value";
    return;
  }
  // Moves the caller's index onto the value, so that parse does not read it again as an argument.
  // The value is taken even when it begins with '-': "--journal --help" names a journal.
  const std::string& value = args[++*i];
  const std::string wanted = misfit(option, value);
  if (wanted.empty()) {
    p.values[name] = value;
  } else {
    p.problem = command + ": " + name + " takes " + wanted + ", not '" + shown(value) + "'";
  }
}

// A flag that stands alone, with anything beside it, is a problem; with
// nothing, it stands for the words.
bool stands_alone(const Command& command, Parsed& p) {
  for (const Option& option : command.options) {
    if (!option.alone || !p.flag(option.name)) continue;
    if (!p.words.empty() || p.flags.size() != 1 || !p.values.empty()) {
      p.problem = std::string(command.name) + ": " + option.name + " takes nothing else";
    }
    return true;
  }
  return false;
}

}  // namespace

const std::string* Parsed::value(const std::string& name) const {
  const auto found = values.find(name);
  return found == values.end() ? nullptr : &found->second;
}

// The range was checked when the option was taken, so only the text is converted here. An option
// not given yields nullopt, which keeps it distinct from 0.
std::optional<int64_t> Parsed::number(const std::string& name) const {
  const std::string* text = value(name);
  if (text == nullptr) return std::nullopt;
  return number_of(*text, 0, INT64_MAX);
}

Parsed parse(const std::vector<std::string>& args, const Command& command) {
  Parsed p;
  const std::string name = command.name;
  // Starts at 1, as args[0] is no argument of the command. A --help after a fault is not reached,
  // since the fault ends the loop first.
  for (size_t i = 1; i < args.size() && p.problem.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      p.help = true;
      return p;
    }
    if (const Option* option = option_named(command, a)) {
      take_option(args, &i, *option, name, p);
    } else if (a == "--force" || a == "--json") {
      p.problem = name + ": takes no " + a;
    } else if (a.size() > 1 && a[0] == '-') {
      p.problem =
          name + ": unknown option '" + shown(a) + "'" + did_you_mean(a, option_names(command));
    } else {
      p.words.push_back(a);
    }
  }
  if (!p.problem.empty() || stands_alone(command, p)) return p;
  const int n = static_cast<int>(p.words.size());
  const Words& words = command.words;
  if (n < words.fewest || (words.most != kAnyWords && n > words.most)) {
    p.problem = name + ": " + words.miscounted;
  }
  return p;
}

std::vector<std::string> option_names(const Command& command) {
  std::vector<std::string> names;
  for (const Option& option : command.options) names.emplace_back(option.name);
  return names;
}

std::vector<std::string> first_words(std::span<const Command> commands) {
  std::vector<std::string> names;
  for (const Command& command : commands) names.emplace_back(command.name);
  names.emplace_back("--help");
  names.emplace_back("--version");
  return names;
}

std::string filled(const std::string& text) {
  std::string out;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 is the space before the word. A word longer than the width is not split but gets a
    // line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line + "\n";
}

std::string help_entry(const std::vector<const char*>& usage,
                       const std::vector<const char*>& help) {
  std::string text;
  for (const char* form : usage) text += "  " + std::string(form) + "\n";
  size_t next = 0;
  const size_t width = 2 + std::strlen(usage.front());
  // A single short usage shares its line with the first help line. "check FILE" has width 12; the
  // newline becomes a space, 10 more follow, and the help begins at column 23. `usage` must not be
  // empty.
  if (usage.size() == 1 && width < kHelpColumn && !help.empty()) {
    text.back() = ' ';
    text += std::string(kHelpColumn - width - 1, ' ') + help[next++] + "\n";
  }
  for (; next < help.size(); ++next) text += std::string(kHelpColumn, ' ') + help[next] + "\n";
  return text;
}

std::string help_entries(std::span<const Command> commands) {
  std::string text;
  for (const Command& command : commands) text += help_entry(command.usage, command.help);
  return text;
}

std::string command_help(const Command& command) {
  std::string text;
  for (size_t i = 0; i < command.usage.size(); ++i)
    text += std::string(i == 0 ? "Usage: " : "   or: ") + "k55tool " + command.usage[i] + "\n";
  std::string what;
  for (const char* line : command.help) what += (what.empty() ? "" : " ") + std::string(line);
  // The help lines are joined into one sentence, capitalised here and given its full stop below,
  // so the table's lines should carry neither.
  what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  text += "\n" + filled(what + ".");
  std::string ranges;
  for (const Option& option : command.options)
    if (option.takes == Takes::number)
      ranges += std::string(option.name) + " takes " + range_text(option) + ".\n";
  return ranges.empty() ? text : text + "\n" + ranges;
}

}  // namespace k55
