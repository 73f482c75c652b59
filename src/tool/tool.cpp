#include "tool/tool.h"

#include <unistd.h>

#include <exception>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/usage.h"
#include "files/backup.h"
#include "model/settings.h"
#include "tool/batch.h"
#include "tool/common.h"

namespace k55 {

namespace {

constexpr const char* kHelpCommands = R"(Usage: k55tool COMMAND ...
The KRV55 pager's configuration files and pager link, without the screens.

  show FILE [--json]   every setting of a configuration file, as the screens
                       label it, with the bytes carried but not interpreted
                       and the checksum
  check FILE           the checksum, the fixed cells of array 3 and each
                       correction a load would make; exit 1 when any
  diff A B             the settings that differ, then the bytes and cells
  set [--force] IN OUT KEY=VALUE...
                       IN with settings changed, written to OUT when the
                       whole configuration encodes
  read OUT             read the pager into OUT (and a backup)
  write [--force] IN   write IN to the pager and verify it
  batch CONFIG --count N [--step S] [--first PN] [--journal FILE] [--auto]
  batch CONFIG --numbers LIST [--journal FILE] [--auto]
  batch --resume FILE [--auto]
                       CONFIG to N pagers in a row, pager k with the
                       numbers of its active addresses advanced by k x S
                       (S 8 unless given), or with the numbers of line
                       k+1 of LIST; each kept, written and verified, and
                       journalled (in the state folder's runs/ unless
                       --journal is given); --resume continues the run
                       the journal holds; --auto moves on when the pager
                       is taken off and the next put on, instead of on
                       Enter; --dry-run shows the plan, writes nothing
  probe [--json]       check the cable and the pager step by step, one line
                       each with a hint for a failure; nothing is written
  --help               this text
  --version            the version

)";

// Then the names of the settings, from the table, and the rest.
constexpr const char* kHelpChoices =
    "A choice takes its screen text (any case) or its number: baudrate=512, "
    "pubbox[3].active=INACTIVE, urgcalltype=4.";

constexpr const char* kHelpAfterNames =
    R"(A folder made inactive takes the folders after it along, as on the screen.
set and write refuse a file that fails check; --force takes it anyway (set
with the corrections a load makes, write as it stands).

Exit status: 0 done, sound or no difference (batch: every pager verified);
1 refused, findings, differences, no power, a failed verification, a probe
step that got no answer or a batch ended with pagers not done; 2 bad usage,
a file that cannot be read or written, or a port that cannot be opened.

The link is the one k55eedi uses: K55EEDI_PORT (sim or a device such as
/dev/parport0 or /dev/gpiochip0), K55EEDI_GPIO, K55EEDI_PAGER (a name
ending in / is a folder of pagers, one memory file each, for batch),
K55EEDI_PAGER_FAULT, K55EEDI_CLOCK, K55EEDI_TRACE. Backups of every read go
to $XDG_STATE_HOME/k55eedi/backups,
else ~/.local/state/k55eedi/backups.

A box of pagers, each with its own pager number, from one saved
configuration: pager k gets 2005000 + 32k for address 1, and addresses 2 to 4
keep their distance from it. Enter before each pager, q ends the run (with
--auto the power-detect line tells the swap). Ctrl-C during a pager lets it
finish and verify, a second Ctrl-C stops at the next page; every stop prints
the command that goes on:

  k55tool batch box.bin --count 40 --step 32 --first 2005000 --journal run.jsonl
  k55tool batch --resume run.jsonl
)";

constexpr size_t kHelpWidth = 76;

// Words filled into lines of at most kHelpWidth characters.
std::string filled(const std::string& text) {
  std::string out;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line + "\n";
}

// Names that differ only in a last letter, the next one of the alphabet.
bool follows(const std::string& name, const std::string& next) {
  return !name.empty() && name.size() == next.size() &&
         name.compare(0, name.size() - 1, next, 0, next.size() - 1) == 0 &&
         next.back() == name.back() + 1;
}

// The names of one scope's rows that k55tool changes, a run of three or
// more as its first and last: "address[0..3].pn, .msgtype, ..., .disptypea
// to .disptyped".
std::string scope_names(Scope scope, std::span<const SettingRow> rows) {
  std::vector<std::string> names;
  for (const SettingRow& row : rows)
    if (row.mode) names.push_back(row.name);
  const std::string dot = scope == Scope::record ? "" : ".";
  std::string text;
  if (scope != Scope::record)
    text = scope_name(scope) + "[0.." + std::to_string(scope_count(scope) - 1) + "]";
  for (size_t i = 0; i < names.size();) {
    size_t last = i;
    while (last + 1 < names.size() && follows(names[last], names[last + 1])) ++last;
    if (last - i < 2) last = i;
    text += (i == 0 ? "" : ", ") + dot + names[i];
    if (last != i) text += " to " + dot + names[last];
    i = last + 1;
  }
  return text;
}

// Every name set takes, the rows of each scope together.
std::string setting_names() {
  const std::span<const SettingRow> rows = setting_rows();
  std::string text;
  for (auto first = rows.begin(); first != rows.end();) {
    auto last = first;
    while (last != rows.end() && last->scope == first->scope) ++last;
    const std::string names = scope_names(first->scope, {first, last});
    if (!names.empty()) text += (text.empty() ? "" : "; ") + names;
    first = last;
  }
  return text;
}

int usage(Streams io, const std::string& message) {
  io.err << "k55tool: " << message << "\nTry 'k55tool --help'.\n";
  return kTrouble;
}

// The arguments with --force and --json taken out.
struct Parsed {
  std::vector<std::string> words;
  bool force = false;
  bool json = false;
  std::string unknown;  // the first option that is none of these
};

Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--force") {
      p.force = true;
    } else if (a == "--json") {
      p.json = true;
    } else if (a.size() > 1 && a[0] == '-' && p.unknown.empty()) {
      p.unknown = a;
    } else {
      p.words.push_back(a);
    }
  }
  return p;
}

// A dot on standard error for every sixteen bytes and cells that cross the
// cable, so that a slow transfer on a real port is seen to move.
class Dots : public TransferMeter {
 public:
  explicit Dots(std::ostream& err) : err_(err) {}
  void eeprom_byte() override { step(); }
  void array_cell() override { step(); }

 private:
  void step() {
    if (++units_ % 16 == 0) err_ << '.' << std::flush;
  }
  std::ostream& err_;
  int units_ = 0;
};

int transfer(const std::string& command, const Parsed& p, Streams io, const Environment& env,
             Signals& signals) {
  std::string error;
  bool in_use = false;
  std::unique_ptr<LinkSetup> setup = open_link(env, &error, &in_use, "k55tool");
  if (!setup) {
    io.err << "k55tool: " << error << "\n";
    // A pager that another programme holds refuses, as a pager that is not there does.
    return in_use ? kRefused : kTrouble;
  }
  io.err << "link: " << setup->description << "\n";
  if (!setup->warning.empty()) io.err << "k55tool: warning: " << setup->warning << "\n";
  Link link = setup->link();
  if (command == "probe") {
    const char* port = env("K55EEDI_PORT");
    const PortDriverState driver =
        setup->pager_file || port == nullptr ? PortDriverState{} : port_driver_state(port);
    try {
      return probe_command(link, *setup, driver, p.json, io);
    } catch (const std::exception& e) {  // a failing port
      io.err << "\nk55tool: " << e.what() << "\n";
      return kRefused;
    }
  }
  // A read or a write finishes on a first signal, and stops at a page or
  // frame boundary on a second.
  const HeldSignals held(signals);
  Dots dots(io.err);
  SignalNotice notice(&dots, signals, io.err, "the " + command);
  link.meter = &notice;
  link.stop = &signals.stop;
  int status = kRefused;
  try {
    if (command == "read") {
      status = read_command(link, p.words[0], backup_dir(default_pager_file(env)), io);
    } else {
      setup->take_store_error();
      status = write_command(link, p.words[0], p.force, io);
      const std::string store_error = setup->take_store_error();
      if (status != kDone && !store_error.empty()) {
        io.err << "k55tool: pager memory file " << setup->pager_file->path()
               << " did not take the data: " << store_error << "\n";
      }
    }
  } catch (const TransferStopped& stopped) {
    io.err << "\nk55tool: " << command << " interrupted " << stopped.what()
           << (command == "write" ? ": the pager must be written again" : "") << "\n";
  } catch (const std::exception& e) {  // a failing port
    io.err << "\nk55tool: " << e.what() << "\n";
  }
  return signals.count > 0 ? signal_status(signals) : status;
}

// The options each command takes, and its number of words (-1: at least 2).
struct CommandShape {
  const char* name;
  int words;
  bool force;
  bool json;
};

constexpr CommandShape kCommands[] = {
    {"show", 1, false, true},  {"check", 1, false, false}, {"diff", 2, false, false},
    {"set", -1, true, false},  {"read", 1, false, false},  {"write", 1, true, false},
    {"probe", 0, false, true},
};

const CommandShape* shape_of(const std::string& name) {
  for (const CommandShape& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

int batch(const std::vector<std::string>& args, Streams io, const Environment& env,
          Signals& signals) {
  std::string error;
  std::optional<BatchOptions> options =
      parse_batch(std::vector<std::string>(args.begin() + 1, args.end()), &error);
  if (!options) return usage(io, error);
  options->answers_shown = &io.in == &std::cin && ::isatty(STDIN_FILENO) == 1;
  Dots dots(io.err);
  BatchSeams seams;
  seams.meter = &dots;
  seams.signals = &signals;
  return batch_command(*options, env, io.in, io, seams);
}

}  // namespace

void print_help(std::ostream& out) {
  out << kHelpCommands
      << filled("set takes the record's names: " + setting_names() + ". " + kHelpChoices)
      << kHelpAfterNames;
}

int run_tool(const std::vector<std::string>& args, Streams io, const Environment& env,
             Signals* signals) {
  Signals unsignalled;
  Signals& stop_signals = signals != nullptr ? *signals : unsignalled;
  if (args.empty()) return usage(io, "no command");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    print_help(io.out);
    return kDone;
  }
  if (command == "--version") {
    io.out << version_text("k55tool");
    return kDone;
  }
  if (command == "batch") return batch(args, io, env, stop_signals);
  const CommandShape* shape = shape_of(command);
  if (shape == nullptr) return usage(io, "unknown command '" + command + "'");
  const Parsed p = parse(args);
  if (!p.unknown.empty()) return usage(io, command + ": unknown option '" + p.unknown + "'");
  if ((p.force && !shape->force) || (p.json && !shape->json)) {
    return usage(io, command + ": takes no " + (p.force ? "--force" : "--json"));
  }
  const int n = static_cast<int>(p.words.size());
  if (shape->words >= 0 ? n != shape->words : n < 2) {
    return usage(io, command + ": wrong number of arguments");
  }
  if (command == "show") return show_command(p.words[0], p.json, io);
  if (command == "check") return check_command(p.words[0], io);
  if (command == "diff") return diff_command(p.words[0], p.words[1], io);
  if (command == "set") {
    const std::vector<std::string> assignments(p.words.begin() + 2, p.words.end());
    return set_command(p.words[0], p.words[1], assignments, p.force, io);
  }
  return transfer(command, p, io, env, stop_signals);
}

}  // namespace k55
