/*
 * Turns a command line into one call of a command's function and hands back its exit status.
 * run_tool answers help and version itself, looks the first word up in kCommands, has the
 * arguments parsed against that row and calls the row's function with arguments, streams,
 * environment and stop signals in one Call. read, write, verify and probe meet in transfer, which
 * opens the link; probe leaves it early, while the other three run with the signals held and may
 * then leave a history line and a JSON object. batch takes its own way. The same table feeds the
 * help, so a command added there is both run and listed.
 */
#include "tool/tool.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <ostream>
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
#include "tool/commands.h"
#include "tool/common.h"
#include "tool/history.h"
#include "tool/nearest.h"
#include "tool/pager_commands.h"
#include "tool/signal_notice.h"

namespace k55 {

namespace {

constexpr const char* kHelpHead = R"(Usage: k55tool COMMAND ...
The KRV55 pager's configuration files and pager link, without the screens.

)";

// Then the names of the settings, from the table, and the rest.
constexpr const char* kHelpChoices =
    "A choice takes its screen text (any case) or its number: baudrate=512, "
    "pubbox[3].active=INACTIVE, urgcalltype=4.";

// The exit statuses told here are those the functions below return, kDone as 0, kRefused as 1 and
// kTrouble as 2, so text and code must change together; a signal's status stands outside this
// list. The text is printed as it stands, while the names before it pass through filled, so its
// lines are broken by hand.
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

// Names that differ only in a last letter, the next one of the alphabet.
bool follows(const std::string& name, const std::string& next) {
  // Equal length is tested early, which also rules out an empty next before its back() is read.
  // disptypea and disptypeb share all but the last letter, and a + 1 is b, so the second follows
  // the first; disptypec does not follow disptypea.
  return !name.empty() && name.size() == next.size() &&
         name.compare(0, name.size() - 1, next, 0, next.size() - 1) == 0 &&
         next.back() == name.back() + 1;
}

// The names of one scope's rows that k55tool changes, a run of three or
// more as its first and last: "address[1..4].pn, .msgtype, ..., .disptypea
// to .disptyped".
std::string scope_names(Scope scope, std::span<const SettingRow> rows) {
  // Rows without a mode are left out before runs are looked for, so a run is found among the kept
  // names only and may reach across a row that was dropped.
  std::vector<std::string> names;
  for (const SettingRow& row : rows)
    if (row.mode) names.push_back(row.name);
  const std::string dot = scope == Scope::record ? "" : ".";
  std::string text;
  // The range is inclusive: a first index of 1 and a count of 4 end at 1 + 4 - 1, which gives
  // address[1..4]. Rows of the record itself have neither this prefix nor the dot.
  if (scope != Scope::record)
    text = scope_name(scope) + "[" + std::to_string(scope_first(scope)) + ".." +
           std::to_string(scope_first(scope) + scope_count(scope) - 1) + "]";
  for (size_t i = 0; i < names.size();) {
    size_t last = i;
    while (last + 1 < names.size() && follows(names[last], names[last + 1])) ++last;
    // A run of two is not worth a range, so last falls back to i and the second name is taken by
    // the next turn of the loop. For disptypea to disptyped last - i is 3 and the run stays whole.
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
  // Groups are cut wherever the scope changes, so the table must keep the rows of a scope next to
  // each other; a scope split in two would be listed twice, with its runs of names broken.
  for (auto first = rows.begin(); first != rows.end();) {
    auto last = first;
    while (last != rows.end() && last->scope == first->scope) ++last;
    const std::string names = scope_names(first->scope, {first, last});
    if (!names.empty()) text += (text.empty() ? "" : "; ") + names;
    first = last;
  }
  return text;
}

// Returns the status so that a caller can tell the fault and leave in one statement. The message
// goes to standard error, which keeps standard output empty for a script that expects JSON there.
int usage(Streams io, const std::string& message) {
  io.err << "k55tool: " << message << "\nTry 'k55tool --help'.\n";
  return kTrouble;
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
    // The count runs over bytes and cells alike and is not reset, so what is left below sixteen
    // carries on into whatever the same object meters next: 40 units give dots at 16 and 32, and
    // the next one comes 8 units later. The flush is needed because no newline follows a dot.
    if (++units_ % 16 == 0) err_ << '.' << std::flush;
  }
  std::ostream& err_;
  int units_ = 0;
};

// The transfer's history line, kept; its --json on standard output.
void report_transfer(const std::string& command, const std::string& file, const LinkSetup& setup,
                     const TransferReport& r, int status, bool json, const Environment& env,
                     Streams io) {
  // The clock is read once, so the time written in the line and the time handed to keep_in_history
  // are the same moment.
  const std::time_t now = std::time(nullptr);
  HistoryLine line = history_line(r, "k55tool", command, setup.description);
  line.time = utc_text(now);
  // A write refused before the link was touched, or a pager without power,
  // moved nothing.
  if (r.verdict != "refused" && r.reason != kNoPowerText) {
    // The path is derived just as the history command derives it, from default_pager_file, so what
    // is kept here is what that command lists. Change both together.
    History history(history_file(default_pager_file(env)));
    keep_in_history(history, line, now, io);
  }
  // A status of 2 (OUT that cannot be written) or a signal's gives no object.
  if (!json || (status != kDone && status != kRefused)) return;
  Json out;
  out["file"] = file;
  out["transfer"] = history_json(line);
  // Counts of differing bytes and cells are given for write and verify only; a read has nothing to
  // be compared with.
  if (command != "read") {
    out["bytes"] = static_cast<int64_t>(r.differing.bytes);
    out["cells"] = static_cast<int64_t>(r.differing.cells);
  }
  out["findings"] = r.findings;
  // Only kDone and kRefused get this far, so "ok" is false exactly for exit status 1, as the help
  // promises.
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
  // Told on standard error, since standard output may be carrying the JSON object or, for a read
  // into "-", the configuration itself.
  io.err << "link: " << setup->description << "\n";
  if (!setup->warning.empty()) io.err << "k55tool: warning: " << setup->warning << "\n";
  return setup;
}

int probe(Link& link, const LinkSetup& setup, const Environment& env, bool json, Streams io) {
  const char* port = env("K55EEDI_PORT");
  // A pager memory file has no kernel driver behind it, and without K55EEDI_PORT there is no name
  // to ask about; both leave the state empty. The null test also keeps a null pointer away from
  // port_driver_state.
  const PortDriverState driver =
      setup.pager_file || port == nullptr ? PortDriverState{} : port_driver_state(port);
  try {
    return probe_command(link, setup, driver, json, io);
  } catch (const std::exception& e) {  // a failing port
    // The newline comes first because the failure can strike while a line of output is still open.
    // The link had been set up by then, so this counts as a failed step, status 1, and not as a
    // link that cannot be set up, status 2.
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
  // The link reports to the notice, which was given the dots to go with it. Both are locals
  // reached by pointer, so the meter must not be used after this function returns; link is taken
  // by value, so the caller's copy never gets these pointers.
  link.meter = &notice;
  link.stop = &signals.stop;
  // Stays as it is when the command throws, so a failing port or a stopped transfer ends with
  // status 1 unless a signal's status replaces it below.
  int status = kRefused;
  try {
    // The result is dropped on purpose: an error left from before is taken now, so that the one
    // taken after the command belongs to this command.
    setup.take_store_error();
    if (command == "read") {
      status = read_command(link, p.words[0], backup_dir(default_pager_file(env)), io, &report);
    } else if (command == "verify") {
      status = verify_command(link, p.words[0], io, &report);
    } else {
      status = write_command(link, p.words[0], p.flags.count("--force") != 0, io, &report);
    }
    const std::string store_error = setup.take_store_error();
    // A store error is told only beside a command that did not succeed, where it explains why the
    // pager's memory file does not hold the data; it does not change the status.
    if (status != kDone && !store_error.empty()) {
      io.err << "k55tool: pager memory file " << setup.pager_file->path()
             << " did not take the data: " << store_error << "\n";
    }
  } catch (const TransferStopped& stopped) {
    report.verdict = "failed";
    report.reason = std::string("interrupted ") + stopped.what();
    io.err << "\nk55tool: " << command << " " << report.reason
           << (command == "write" ? ": the pager must be written again" : "") << "\n";
  } catch (const std::exception& e) {  // a failing port, an unplugged board
    report.verdict = "failed";
    report.reason =
        std::string(e.what()) + (command == "write" ? ": the pager must be written again" : "");
    io.err << "\nk55tool: " << report.reason << "\n";
  }
  // A signal's status wins over the command's own, even when the transfer finished and verified
  // after it. The report still holds the true outcome, so the history line is not affected.
  return signal_taken(signals) ? signal_status(signals) : status;
}

int transfer(const std::string& command, const Parsed& p, Streams io, const Environment& env,
             StopSignals& signals) {
  const bool json = p.flags.count("--json") != 0;
  // The object and the configuration would be mixed on one stream, so this is refused before the
  // link is opened. The command is tested first because probe takes no words, and words[0] would
  // then be out of range.
  if (command == "read" && json && p.words[0] == "-") {
    return usage(io, "read: --json takes standard output; give OUT a file name");
  }
  int status = kTrouble;
  const std::unique_ptr<LinkSetup> setup = transfer_link(env, io, &status);
  if (!setup) return status;
  Link link = setup->link();
  // The probe returns before the signals are held and before a report exists, so a stop signal can
  // end it at once and report_transfer is not run for it.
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

int batch(const Parsed& p, Streams io, const Environment& env, StopSignals& signals) {
  std::string error;
  std::optional<BatchOptions> options = batch_options(p, &error);
  if (!options) return usage(io, error);
  // Compares the stream's address, since a caller may pass some other stream while the process's
  // standard input is still a terminal. Only std::cin itself on a terminal counts; a pipe or a
  // string stream gives false.
  options->answers_shown = &io.in == &std::cin && ::isatty(STDIN_FILENO) == 1;
  Dots dots(io.err);
  BatchSeams seams;
  // The seams hold plain pointers, so dots and signals must outlive the batch_command call, as
  // they do here.
  seams.meter = &dots;
  seams.signals = &signals;
  return batch_command(*options, env, io.in, io, seams);
}

int history(const Parsed& p, Streams io, const Environment& env) {
  HistoryFilter filter;
  // Pads with zeros in front to seven digits, so 2005 becomes 0002005. The subtraction is unsigned
  // and would wrap for a longer value; pager_number_check, named in the option's row, is what
  // keeps the size at 7 or less.
  if (const std::string* pn = p.value("--pn")) filter.pn = std::string(7 - pn->size(), '0') + *pn;
  if (const std::string* since = p.value("--since")) filter.since = *since;
  return history_command(history_file(default_pager_file(env)), filter, p.flag("--json"), io);
}

// Like date_check, gives an empty string for a good value and otherwise a phrase naming what was
// wanted, which has to read well inside a longer message. The upper limit of 7 is relied on by the
// padding in history.
std::string pager_number_check(const std::string& value) {
  const bool digits =
      !value.empty() && value.size() <= 7 && std::all_of(value.begin(), value.end(), ::isdigit);
  return digits ? "" : "a pager number of up to 7 digits";
}

std::string date_check(const std::string& value) {
  // The form is tested before the calendar, so that a badly written date and a well-formed but
  // impossible one, such as 2023-02-30, get different explanations.
  if (!is_date(value)) return "a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ (UTC)";
  const std::string why = calendar_fault(value);
  return why.empty() ? "" : "a date the calendar has (" + why + ")";
}

// --- the commands' functions ---------------------------------------------------

int run_show(const Call& c) {
  // words[0] is read unchecked here and in the functions below. What makes that sound is the
  // .words range of the command's row, {1, 1} for show, which parse has to enforce before run_tool
  // makes the call; lowering a minimum there means adding a test here.
  return show_command(c.args.words[0], c.args.flag("--json"), c.io);
}

int run_check(const Call& c) {
  return check_command(c.args.words[0], c.args.flag("--json"), c.io);
}

int run_diff(const Call& c) {
  return diff_command(c.args.words[0], c.args.words[1], c.args.flag("--json"), c.io);
}

int run_set(const Call& c) {
  // Must come before any word is used: the row marks --keys as standing alone, so IN and OUT may
  // be absent.
  if (c.args.flag("--keys")) return set_keys(c.io);
  const std::vector<std::string>& w = c.args.words;
  // The row asks for at least two words, so begin() + 2 is at most end(); with IN and OUT alone
  // the list of assignments is empty and set_command has to deal with that.
  return set_command(w[0], w[1], {w.begin() + 2, w.end()}, c.args.flag("--force"), c.io);
}

int run_read(const Call& c) {
  return transfer("read", c.args, c.io, c.env, c.signals);
}

int run_write(const Call& c) {
  return transfer("write", c.args, c.io, c.env, c.signals);
}

int run_verify(const Call& c) {
  return transfer("verify", c.args, c.io, c.env, c.signals);
}

int run_batch(const Call& c) {
  return batch(c.args, c.io, c.env, c.signals);
}

int run_probe(const Call& c) {
  return transfer("probe", c.args, c.io, c.env, c.signals);
}

int run_history(const Call& c) {
  return history(c.args, c.io, c.env);
}

// --- the table ------------------------------------------------------------------

const Option kJson{"--json"};
// This and kJson must stay above kCommands: objects in one file are initialised in the order they
// are defined, and the table copies both while it is being built.
const Option kForce{"--force"};

// The commands, in the order --help lists them.
const std::vector<Command> kCommands = {
    {.name = "show",
     .words = {1, 1},
     .options = {kJson},
     .run = run_show,
     .usage = {"show FILE [--json]"},
     .help = {"every setting of a configuration file, as the screens",
              "label it, with the bytes carried but not interpreted", "and the checksum"}},
    {.name = "check",
     .words = {1, 1},
     .options = {kJson},
     .run = run_check,
     .usage = {"check FILE [--json]"},
     .help = {"the checksum, the fixed cells of array 3 and each",
              "correction a load would make; exit 1 when any"}},
    {.name = "diff",
     .words = {2, 2},
     .options = {kJson},
     .run = run_diff,
     .usage = {"diff A B [--json]"},
     .help = {"the settings that differ, then the bytes and cells"}},
    {.name = "set",
     .words = {2, kAnyWords},
     .options = {kForce, {.name = "--keys", .alone = true}},
     .run = run_set,
     .usage = {"set [--force] IN OUT KEY=VALUE..."},
     .help = {"IN with settings changed, written to OUT when the", "whole configuration encodes"}},
    {.name = "read",
     .words = {1, 1},
     .options = {kJson},
     .run = run_read,
     .usage = {"read OUT [--json]"},
     .help = {"read the pager into OUT (and a backup)"}},
    {.name = "write",
     .words = {1, 1},
     .options = {kForce, kJson},
     .run = run_write,
     .usage = {"write [--force] IN [--json]"},
     .help = {"write IN to the pager and verify it"}},
    {.name = "verify",
     .words = {1, 1},
     .options = {kJson},
     .run = run_verify,
     .usage = {"verify FILE [--json]"},
     .help = {"read the pager and compare it with FILE, writing",
              "nothing; exit 1 when they differ"}},
    {.name = "batch",
     .words = {0, 1, "one configuration file only"},
     .options = {{"--count", Takes::number, 1, kMaxPagers},
                 {"--step", Takes::number, 1, kLargestNumber},
                 {"--first", Takes::number, 0, kLargestNumber},
                 {"--numbers", Takes::file},
                 {"--journal", Takes::file},
                 {"--resume", Takes::file},
                 {"--status", Takes::file},
                 {"--auto"},
                 {"--dry-run"},
                 kJson},
     .run = run_batch,
     .usage = {"batch CONFIG --count N [--step S] [--first PN] [--journal FILE] [--auto]",
               "batch CONFIG --numbers LIST [--journal FILE] [--auto]",
               "batch --resume FILE [--auto]", "batch --status FILE"},
     .help = {"CONFIG to N pagers in a row, pager k (from 1) with",
              "the numbers of its active addresses advanced by",
              "(k-1) x S (unless given, S is the smallest step",
              "that keeps the pagers apart), or with the numbers",
              "of the k-th line of LIST; each kept, written and",
              "verified, and journalled (in the state folder's",
              "runs/ unless --journal is given); --resume",
              "continues the run the journal holds; --status",
              "shows which of its pagers are verified and which",
              "are left; --auto moves on when the pager is taken",
              "off and the next put on, instead of on Enter;",
              "--dry-run shows the plan, writes nothing; --json", "gives the summary as JSON"}},
    {.name = "probe",
     .words = {0, 0},
     .options = {kJson},
     .run = run_probe,
     .usage = {"probe [--json]"},
     .help = {"check the cable and the pager step by step, one line",
              "each with a hint for a failure; nothing is written"}},
    {.name = "history",
     .words = {0, 0},
     .options = {kJson,
                 {"--pn", Takes::text, 0, 0, pager_number_check},
                 {"--since", Takes::text, 0, 0, date_check}},
     .run = run_history,
     .usage = {"history [--pn NUMBER] [--since DATE] [--json]"},
     .help = {"every transfer that touched a pager, newest last:",
              "those of one pager number, or since a date", "(YYYY-MM-DD, UTC)"}},
};

// The match is exact, case included. The pointer leads into the constant table and stays valid
// while the programme runs; null means that there is no such command, which run_tool turns into a
// usage message.
const Command* command_named(const std::string& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

}  // namespace

std::span<const Command> tool_commands() {
  // A view of the table, not a copy; nothing is owned by the caller.
  return kCommands;
}

// The setting names are gathered from the table at each call, so the help cannot fall behind the
// rows that have a mode.
void print_help(std::ostream& out) {
  out << kHelpHead << help_entries(kCommands) << help_entry({"--help"}, {"this text"})
      << help_entry({"--version"}, {"the version"}) << "\n"
      << filled("set takes the record's names: " + setting_names() + ". " + kHelpChoices)
      << kHelpAfterNames;
}

int run_tool(const std::vector<std::string>& args, Streams io, const Environment& env,
             StopSignals* signals) {
  // Stands in when the caller gives no signals, so that the commands can take a reference without
  // a null test. No handler is installed for it here, and it lives until the command has returned.
  StopSignals unsignalled;
  StopSignals& stop_signals = signals != nullptr ? *signals : unsignalled;
  if (args.empty()) return usage(io, "no command");
  const std::string& name = args[0];
  // These words count only in first place, and are met before the table is searched, so a row
  // named "help" would never be reached.
  if (name == "--help" || name == "-h" || name == "help") {
    print_help(io.out);
    return kDone;
  }
  if (name == "--version") {
    io.out << version_text("k55tool");
    return kDone;
  }
  const Command* command = command_named(name);
  if (command == nullptr) {
    return usage(
        io, "unknown command '" + shown(name) + "'" + did_you_mean(name, first_words(kCommands)));
  }
  const Parsed p = parse(args, *command);
  // Asked before p.problem, so a line that has both a call for help and a fault gets the help and
  // status 0.
  if (p.help) {
    io.out << command_help(*command);
    return kDone;
  }
  if (!p.problem.empty()) return usage(io, p.problem);
  return command->run({p, io, env, stop_signals});
}

}  // namespace k55
