#include "tool/tool.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/usage.h"
#include "files/backup.h"
#include "files/history.h"
#include "files/json_text.h"
#include "files/time_stamp.h"
#include "model/settings.h"
#include "model/shown.h"
#include "tool/batch.h"
#include "tool/common.h"
#include "tool/history.h"
#include "tool/nearest.h"
#include "tool/pager_commands.h"
#include "tool/signal_notice.h"

namespace k55 {

namespace {

constexpr const char* kHelpCommands = R"(Usage: k55tool COMMAND ...
The KRV55 pager's configuration files and pager link, without the screens.

  show FILE [--json]   every setting of a configuration file, as the screens
                       label it, with the bytes carried but not interpreted
                       and the checksum
  check FILE [--json]  the checksum, the fixed cells of array 3 and each
                       correction a load would make; exit 1 when any
  diff A B [--json]    the settings that differ, then the bytes and cells
  set [--force] IN OUT KEY=VALUE...
                       IN with settings changed, written to OUT when the
                       whole configuration encodes
  read OUT [--json]    read the pager into OUT (and a backup)
  write [--force] IN [--json]
                       write IN to the pager and verify it
  verify FILE [--json] read the pager and compare it with FILE, writing
                       nothing; exit 1 when they differ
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
                       Enter; --dry-run shows the plan, writes nothing;
                       --json gives the summary as JSON
  probe [--json]       check the cable and the pager step by step, one line
                       each with a hint for a failure; nothing is written
  history [--pn NUMBER] [--since DATE] [--json]
                       every transfer that touched a pager, newest last:
                       those of one pager number, or since a date
                       (YYYY-MM-DD, UTC)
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

--json prints one JSON object on one line of standard output; its "ok" is
true exactly when the exit status is 0.

Exit status: 0 done, sound or no difference (batch: every pager verified);
1 refused, findings, differences, no power, a failed verification, a link
that another programme holds, a port that failed during a transfer, a probe
step that got no answer, a batch ended with pagers not done, or no transfer
listed by history; 2 bad usage, a file that cannot be read or written, or a
link that cannot be set up.

The link is the one k55eedi uses: K55EEDI_PORT (sim or a device such as
/dev/parport0 or /dev/gpiochip0), K55EEDI_GPIO, K55EEDI_PAGER (a name
ending in / is a folder of pagers, one memory file each, for batch),
K55EEDI_PAGER_FAULT, K55EEDI_CLOCK, K55EEDI_TRACE. Backups of every read go
to $XDG_STATE_HOME/k55eedi/backups, else ~/.local/state/k55eedi/backups,
named by the time and the first active pager number; the history is
history.jsonl beside them.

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

// The options each command takes, those followed by a value, and its number
// of words (-1: at least 2).
struct CommandShape {
  const char* name;
  int words;
  std::vector<std::string> flags;
  std::vector<std::string> valued = {};
};

const std::vector<CommandShape>& commands() {
  static const std::vector<CommandShape> all = {
      {"show", 1, {"--json"}},
      {"check", 1, {"--json"}},
      {"diff", 2, {"--json"}},
      {"set", -1, {"--force", "--keys"}},
      {"read", 1, {"--json"}},
      {"write", 1, {"--force", "--json"}},
      {"verify", 1, {"--json"}},
      {"probe", 0, {"--json"}},
      {"history", 0, {"--json"}, {"--pn", "--since"}},
  };
  return all;
}

const CommandShape* shape_of(const std::string& name) {
  for (const CommandShape& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

// Every name the first word may be.
std::vector<std::string> command_names() {
  std::vector<std::string> names = {"batch", "--help", "--version"};
  for (const CommandShape& c : commands()) names.emplace_back(c.name);
  return names;
}

// The arguments with the options taken out.
struct Parsed {
  std::vector<std::string> words;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::string problem;  // the first option the command does not take
};

bool among(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

Parsed parse(const std::vector<std::string>& args, const CommandShape& shape) {
  Parsed p;
  const std::string& command = args[0];
  for (size_t i = 1; i < args.size() && p.problem.empty(); ++i) {
    const std::string& a = args[i];
    if (among(shape.flags, a)) {
      p.flags.insert(a);
    } else if (among(shape.valued, a)) {
      if (i + 1 == args.size()) {
        p.problem = command + ": " + a + " takes a value";
      } else {
        p.values[a] = args[++i];
      }
    } else if (a == "--force" || a == "--json") {
      p.problem = command + ": takes no " + a;
    } else if (a.size() > 1 && a[0] == '-') {
      std::vector<std::string> known = shape.flags;
      known.insert(known.end(), shape.valued.begin(), shape.valued.end());
      p.problem = command + ": unknown option '" + shown(a) + "'" + did_you_mean(a, known);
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

// The transfer's history line, kept; its --json on standard output.
void report_transfer(const std::string& command, const std::string& file, const LinkSetup& setup,
                     const TransferReport& r, int status, bool json, const Environment& env,
                     Streams io) {
  const std::time_t now = std::time(nullptr);
  HistoryLine line = history_line(r, "k55tool", command, setup.description);
  line.time = utc_text(now);
  // A write refused before the link was touched, or a pager without power,
  // moved nothing.
  if (r.verdict != "refused" && r.reason != kNoPowerText) {
    History history(history_file(default_pager_file(env)));
    keep_in_history(history, line, now, io);
  }
  // A status of 2 (OUT that cannot be written) or a signal's gives no object.
  if (!json || (status != kDone && status != kRefused)) return;
  Json out;
  out["file"] = file;
  out["transfer"] = history_json(line);
  if (command != "read") {
    out["bytes"] = static_cast<int64_t>(r.differing.bytes);
    out["cells"] = static_cast<int64_t>(r.differing.cells);
  }
  out["findings"] = r.findings;
  out["ok"] = status == kDone;
  io.out << json_text(out) << "\n";
}

// The link a transfer or a probe runs over, told on io.err; null, with the
// exit status in *status, when it cannot be set up.
std::unique_ptr<LinkSetup> transfer_link(const Environment& env, Streams io, int* status) {
  std::string error;
  bool in_use = false;
  std::unique_ptr<LinkSetup> setup =
      open_link(env, &error, &in_use, "k55tool", port_notice(io.err));
  if (!setup) {
    io.err << "k55tool: " << error << "\n";
    // A pager that another programme holds refuses, as a pager that is not there does.
    *status = in_use ? kRefused : kTrouble;
    return nullptr;
  }
  io.err << "link: " << setup->description << "\n";
  if (!setup->warning.empty()) io.err << "k55tool: warning: " << setup->warning << "\n";
  return setup;
}

int probe(Link& link, const LinkSetup& setup, const Environment& env, bool json, Streams io) {
  const char* port = env("K55EEDI_PORT");
  const PortDriverState driver =
      setup.pager_file || port == nullptr ? PortDriverState{} : port_driver_state(port);
  try {
    return probe_command(link, setup, driver, json, io);
  } catch (const std::exception& e) {  // a failing port
    io.err << "\nk55tool: " << e.what() << "\n";
    return kRefused;
  }
}

// A read, write or verify over `link`, its progress shown and a signal's
// effect told; what it came to in `report`, a stop or a failing port as
// "failed" with the reason.
int pager_command(const std::string& command, const Parsed& p, Link link, LinkSetup& setup,
                  const Environment& env, StopSignals& signals, TransferReport& report,
                  Streams io) {
  Dots dots(io.err);
  SignalNotice notice(&dots, signals, io.err, "the " + command);
  link.meter = &notice;
  link.stop = &signals.stop;
  int status = kRefused;
  try {
    setup.take_store_error();
    if (command == "read") {
      status = read_command(link, p.words[0], backup_dir(default_pager_file(env)), io, &report);
    } else if (command == "verify") {
      status = verify_command(link, p.words[0], io, &report);
    } else {
      status = write_command(link, p.words[0], p.flags.count("--force") != 0, io, &report);
    }
    const std::string store_error = setup.take_store_error();
    if (status != kDone && !store_error.empty()) {
      io.err << "k55tool: pager memory file " << setup.pager_file->path()
             << " did not take the data: " << store_error << "\n";
    }
  } catch (const TransferStopped& stopped) {
    report.verdict = "failed";
    report.reason = std::string("interrupted ") + stopped.what();
    io.err << "\nk55tool: " << command << " " << report.reason
           << (command != "write"    ? ""
               : stopped.untouched() ? ": nothing written"
                                     : ": the pager must be written again")
           << "\n";
  } catch (const std::exception& e) {  // a failing port
    io.err << "\nk55tool: " << e.what() << "\n";
    report.verdict = "failed";
    report.reason = e.what();
  }
  return signal_taken(signals) ? signal_status(signals) : status;
}

int transfer(const std::string& command, const Parsed& p, Streams io, const Environment& env,
             StopSignals& signals) {
  const bool json = p.flags.count("--json") != 0;
  if (command == "read" && json && p.words[0] == "-") {
    return usage(io, "read: --json takes standard output; give OUT a file name");
  }
  int status = kTrouble;
  const std::unique_ptr<LinkSetup> setup = transfer_link(env, io, &status);
  if (!setup) return status;
  Link link = setup->link();
  if (command == "probe") return probe(link, *setup, env, json, io);
  // A read or a write finishes on a first signal, and stops at a page or
  // frame boundary on a second; the signals stay held while its outcome is kept.
  const HeldSignals held(&signals);
  TransferReport report;
  status = pager_command(command, p, link, *setup, env, signals, report, io);
  // A file that could not be loaded is no transfer.
  if (!report.verdict.empty()) {
    report_transfer(command, p.words[0], *setup, report, status, json, env, io);
  }
  return status;
}

int batch(const std::vector<std::string>& args, Streams io, const Environment& env,
          StopSignals& signals) {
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

int history(const Parsed& p, Streams io, const Environment& env) {
  HistoryFilter filter;
  if (const auto pn = p.values.find("--pn"); pn != p.values.end()) {
    if (pn->second.empty() || pn->second.size() > 7 ||
        !std::all_of(pn->second.begin(), pn->second.end(), ::isdigit)) {
      return usage(io, "history: --pn takes a pager number of up to 7 digits, not '" +
                           shown(pn->second) + "'");
    }
    filter.pn = std::string(7 - pn->second.size(), '0') + pn->second;
  }
  if (const auto since = p.values.find("--since"); since != p.values.end()) {
    if (!is_date(since->second)) {
      return usage(io,
                   "history: --since takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ (UTC), "
                   "not '" +
                       shown(since->second) + "'");
    }
    filter.since = since->second;
  }
  return history_command(history_file(default_pager_file(env)), filter,
                         p.flags.count("--json") != 0, io);
}

}  // namespace

void print_help(std::ostream& out) {
  out << kHelpCommands
      << filled("set takes the record's names: " + setting_names() + ". " + kHelpChoices)
      << kHelpAfterNames;
}

int run_tool(const std::vector<std::string>& args, Streams io, const Environment& env,
             StopSignals* signals) {
  StopSignals unsignalled;
  StopSignals& stop_signals = signals != nullptr ? *signals : unsignalled;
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
  if (shape == nullptr) {
    return usage(
        io, "unknown command '" + shown(command) + "'" + did_you_mean(command, command_names()));
  }
  const Parsed p = parse(args, *shape);
  if (!p.problem.empty()) return usage(io, p.problem);
  const int n = static_cast<int>(p.words.size());
  if (p.flags.count("--keys") != 0) {
    if (n != 0 || p.flags.size() != 1) return usage(io, "set: --keys takes nothing else");
    return set_keys(io);
  }
  if (shape->words >= 0 ? n != shape->words : n < 2) {
    return usage(io, command + ": wrong number of arguments");
  }
  const bool json = p.flags.count("--json") != 0;
  if (command == "show") return show_command(p.words[0], json, io);
  if (command == "check") return check_command(p.words[0], json, io);
  if (command == "diff") return diff_command(p.words[0], p.words[1], json, io);
  if (command == "set") {
    const std::vector<std::string> assignments(p.words.begin() + 2, p.words.end());
    return set_command(p.words[0], p.words[1], assignments, p.flags.count("--force") != 0, io);
  }
  if (command == "history") return history(p, io, env);
  return transfer(command, p, io, env, stop_signals);
}

}  // namespace k55
