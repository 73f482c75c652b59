#include "tool/batch.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

#include "files/backup.h"
#include "files/history.h"
#include "files/json_text.h"
#include "files/state_path.h"
#include "files/time_stamp.h"
#include "link/lines.h"
#include "tool/box_state.h"
#include "tool/common.h"
#include "tool/pager_commands.h"
#include "tool/signal_notice.h"
#include "tool/swap_watch.h"

namespace k55 {

namespace {

// --- the plan shown ------------------------------------------------------------

void print_plan(const Plan& plan, const RunState* state, const std::string& refused, Streams io) {
  const RunDescription& run = plan.run;
  io.out << "plan: " << run.config << " to " << run.count << " pagers, numbered "
         << (run.listed() ? "from the list " + run.list_file : "by " + stepped_text(run)) << "\n";
  for (size_t k = 0; k < plan.pagers.size(); ++k) {
    io.out << "pager " << k + 1 << ": " << numbers_line(plan.pagers[k]);
    if (state != nullptr) {
      const auto last = state->last.find(static_cast<int64_t>(k));
      if (last != state->last.end() && last->second == "verified") io.out << " (verified)";
    }
    io.out << "\n";
  }
  if (refused.empty()) {
    io.out << "check: every pager encodes and no number is given twice; nothing written\n";
  } else {
    io.out << "check: refused: " << refused << "\n";
  }
}

// --- the operator ----------------------------------------------------------------

std::string trimmed_answer(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  while (!line.empty() && line.front() == ' ') line.erase(0, 1);
  return line;
}

// The operator's answers, from a terminal or a pipe.
struct Answers {
  std::istream& in;
  bool shown;
  const StopSignals& signals;
  // The next answer; "q" when the input has ended or a signal came.
  std::string next(Streams io) {
    std::string line;
    if (!std::getline(in, line)) {
      io.err << (signal_taken(signals) ? "\n" : "\nend of input\n");
      return "q";
    }
    if (!shown) io.err << "\n";
    return trimmed_answer(line);
  }
};

std::string pager_line(const Plan& plan, int64_t k) {
  return "(" + std::to_string(k + 1) + " of " + std::to_string(plan.run.count) + "), numbers " +
         numbers_line(plan.pagers[k]);
}

enum class Next { go, quit };

Next wait_for_pager(Answers& in, const Plan& plan, int64_t k, Streams io) {
  for (;;) {
    io.err << "Next: pager " << k + 1 << " " << pager_line(plan, k)
           << ". Enter when it is on the cable, q ends the run: " << std::flush;
    const std::string a = in.next(io);
    if (a.empty()) return Next::go;
    if (a == "q" || a == "Q") return Next::quit;
  }
}

enum class Again { retry, skip, quit };

Again ask_again(Answers& in, int64_t k, Streams io) {
  for (;;) {
    io.err << "Pager " << k + 1
           << " not done: r retries, s skips it, q ends the run [r]: " << std::flush;
    const std::string a = in.next(io);
    if (a.empty() || a == "r" || a == "R") return Again::retry;
    if (a == "s" || a == "S") return Again::skip;
    if (a == "q" || a == "Q") return Again::quit;
  }
}

// --- one pager ---------------------------------------------------------------------

// The read that keeps what the pager held, under a first signal's stop:
// nothing is written after it.
std::string read_before_write(Link& link, SignalNotice& notice, Images& before, Streams io) {
  const StopRequest* stop = link.stop;
  link.stop = &notice.read_stop;
  notice.reading(true);
  std::string nobody;
  try {
    nobody = checked_read(link, before, io);
  } catch (const TransferStopped&) {
    // Only a signal stops it, and the caller asks the signals first.
  }
  notice.reading(false);
  link.stop = stop;
  return nobody;
}

// One attempt at pager k: what it held kept first, then the write and its
// verification. A first signal in the read stops it before anything is
// written; a stop asked by a second signal in the write is taken at a page
// or frame boundary and told with how far the pager got.
Attempt program_pager(Link& link, SignalNotice& notice, const StopSignals& signals,
                      const Plan& plan, int64_t k, const std::string& backups, Streams io) {
  Attempt a;
  Images img;
  encode_pager(plan, k, img);
  bool writing = false;
  try {
    if (!powered(link, io)) {
      a.reason = kNoPowerText;
      return a;
    }
    Images before;
    a.reason = read_before_write(link, notice, before, io);
    if (signal_taken(signals)) {
      a.outcome = "interrupted";
      a.reason =
          "interrupted in the read before the write: nothing written, the pager is still "
          "to be written";
      io.err << a.reason << "\n";
      return a;
    }
    if (!a.reason.empty()) {
      io.err << a.reason << "; nothing written\n";
      return a;
    }
    std::string error;
    TransferOutcome read_before;
    if (!keep_backup(read_before, before, backups, &error)) {
      a.reason = "no backup: " + error;
      io.err << "k55tool: " << a.reason << "; nothing written\n";
      return a;
    }
    a.backup = read_before.backup;
    io.err << "backup " << a.backup << "\n";
    writing = true;
    const TransferOutcome outcome = write_pager(link, img, io);
    if (outcome.verdict != "verified") {
      a.difference = outcome.difference;
      return a;
    }
  } catch (const TransferStopped& stopped) {
    a.outcome = "interrupted";
    a.reason =
        std::string("interrupted ") + stopped.what() +
        (writing && !stopped.untouched() ? ": the pager must be written again"
                                         : ": nothing written, the pager is still to be written");
    io.err << "\n" << a.reason << "\n";
    return a;
  } catch (const std::exception& e) {  // a failing port, an unplugged board
    a.cable_gone = dynamic_cast<const CableGone*>(&e) != nullptr;
    a.reason =
        std::string(e.what()) + (writing ? ": the pager must be written again"
                                         : ": nothing written, the pager is still to be written");
    io.err << "\nk55tool: " << a.reason << "\n";
    return a;
  }
  a.outcome = "verified";
  return a;
}

// --- the run ---------------------------------------------------------------------

// What the run came to, for its closing line: the whole box, as its
// journal and this run leave it.
struct Summary {
  BoxCount box;
  int64_t count = 0;
  int64_t in_run = 0;  // verified by this run
};

void print_summary(const Summary& s, const BatchOptions& o, const RunDescription& run,
                   const std::string& journal, bool done, Streams io) {
  if (o.json) {
    Json json;
    json["config"] = run.config;
    json["journal"] = journal;
    json["verified"] = s.box.verified;
    json["skipped"] = s.box.skipped;
    json["not_done"] = s.box.left;
    json["verified_in_run"] = s.in_run;
    json["first"] = int64_t{0};
    json["last"] = s.count - 1;
    json["ok"] = done;
    io.out << json_text(json) << "\n";
    return;
  }
  io.out << "batch: " << s.box.verified << " verified";
  if (o.resume) io.out << " (" << s.in_run << " in this run)";
  io.out << ", " << s.box.skipped << " skipped, " << s.box.left << " not done, of pagers 1 to "
         << s.count << "\n";
}

// The attempt in the history, unless it moved nothing (no power, a stop
// before the pager was touched).
void keep_attempt(History* history, int64_t k, const Plan& plan, const Attempt& a,
                  const std::string& journal, const LinkSetup& setup, Streams io) {
  if (history == nullptr || a.reason == kNoPowerText) return;
  TransferOutcome outcome{
      .verdict = a.outcome, .difference = a.difference, .reason = a.reason, .backup = a.backup};
  for (const auto& [address, number] : plan.pagers[k])
    outcome.numbers.push_back({address, pn_text(number)});
  HistoryLine line = history_line(outcome, "k55tool", "batch", setup.description);
  line.journal = journal;
  line.pager = k;
  keep_in_history(*history, line, std::time(nullptr), io);
}

// A path as the shell takes it back.
std::string shell_word(const std::string& text) {
  if (!text.empty() &&
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./-"
                             "+=:,") == std::string::npos)
    return text;
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// The command that continues the run, from any folder.
std::string resume_command(const std::string& journal, bool automatic) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(journal, ec);
  return "k55tool batch --resume " + shell_word(ec ? journal : whole.lexically_normal().string()) +
         (automatic ? " --auto" : "");
}

// A journal of its own in the state folder's runs/, named by the date and
// time of the start.
Journal::Opened default_journal(Journal& journal, const Environment& env, std::string* error) {
  const HeldFolder runs =
      make_state_folder(state_dir(env("XDG_STATE_HOME"), env("HOME")) + "/runs", error);
  if (!runs) return Journal::Opened::unusable;
  const std::string stamp = name_stamp(std::time(nullptr));
  for (int n = 1;; ++n) {
    const std::string name = stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".jsonl";
    const Journal::Opened opened = journal.create_in(runs, name, error);
    if (opened == Journal::Opened::ok || errno != EEXIST || n == 100) return opened;
  }
}

// A pager's last outcome in the journal, for the note that it is written again.
std::string what_became_of(const std::string& outcome) {
  if (outcome == "started") return "was started and has no outcome in the journal";
  if (outcome == "failed") return "failed";
  return "was " + outcome;
}

int opened_status(Journal::Opened opened) {
  return opened == Journal::Opened::in_use ? kRefused : kTrouble;
}

void tell_link(const LinkSetup& setup, Streams io) {
  io.err << "link: " << setup.description << "\n";
  if (!setup.warning.empty()) io.err << "k55tool: warning: " << setup.warning << "\n";
}

// How a run's loop ended.
enum class Stop { none, quit, signal, refused, trouble };

class Run {
 public:
  Run(const BatchOptions& o, const Plan& plan, Journal& journal, StopSignals& signals, Streams io)
      : o_(o), plan_(plan), journal_(journal), signals_(signals), io_(io) {}

  // Every pager of `todo` in turn, until one stops the run.
  Stop go(const std::vector<int64_t>& todo, LinkSetup& setup, const std::string& backups,
          std::istream& in, TransferMeter* meter);
  int64_t verified_now = 0;    // by this run
  LastOutcomes last;           // each pager's, the journal's before the run
  History* history = nullptr;  // where each attempt is kept

 private:
  Stop pager(int64_t k, std::optional<int64_t> off, LinkSetup& setup, const std::string& backups,
             Answers& answers, TransferMeter* meter);
  bool record(int64_t k, const Attempt& a);

  const BatchOptions& o_;
  const Plan& plan_;
  Journal& journal_;
  StopSignals& signals_;
  Streams io_;
};

bool Run::record(int64_t k, const Attempt& a) {
  std::string error;
  if (journal_.append(attempt_line(k, plan_.pagers[k], a), &error)) {
    last[k] = a.outcome;
    return true;
  }
  const std::string cannot = "cannot write journal " + journal_.path() + ": " + error;
  if (a.outcome == "verified") {
    io_.err << "k55tool: pager " << k + 1
            << " is programmed and verified; its journal line could not "
            << "be written: " << error << " (journal " << journal_.path() << ")\n";
  } else if (a.outcome == "started") {
    io_.err << "k55tool: " << cannot << "; pager " << k + 1 << " is not written\n";
  } else {
    io_.err << "k55tool: " << cannot << "; the run stops\n";
  }
  return false;
}

Stop Run::pager(int64_t k, std::optional<int64_t> off, LinkSetup& setup, const std::string& backups,
                Answers& answers, TransferMeter* meter) {
  std::string error;
  for (;;) {
    Link link = setup.link();
    SignalNotice notice(meter, signals_, io_.err, "pager " + std::to_string(k + 1));
    link.meter = &notice;
    link.stop = &signals_.stop;
    if (o_.automatic) {
      const Watch watched = watch_for_pager(link, off, k, pager_line(plan_, k), signals_, io_);
      // A port that fails under the watch counts as one that fails in a transfer.
      if (watched != Watch::ready) return watched == Watch::stopped ? Stop::signal : Stop::refused;
    }
    Attempt started;
    started.outcome = "started";
    if (!record(k, started)) return Stop::trouble;
    const Attempt a = program_pager(link, notice, signals_, plan_, k, backups, io_);
    keep_attempt(history, k, plan_, a, journal_.path(), setup, io_);
    const bool verified = a.outcome == "verified";
    if (!record(k, a)) return Stop::trouble;
    if (verified) ++verified_now;
    if (verified) return Stop::none;
    if (signal_taken(signals_)) return Stop::signal;
    if (a.cable_gone) return Stop::trouble;  // no retry can reach the pager
    const Again again = ask_again(answers, k, io_);
    if (again == Again::quit) return signal_taken(signals_) ? Stop::signal : Stop::quit;
    if (again == Again::skip) {
      Attempt skipped;
      skipped.outcome = "skipped";
      if (!record(k, skipped)) return Stop::trouble;
      return Stop::none;
    }
    if (!setup.reconnect(&error)) {
      io_.err << "k55tool: " << error << "\n";
      return Stop::trouble;
    }
    off = k;  // with --auto a retry waits for the pager to be seated anew
  }
}

Stop Run::go(const std::vector<int64_t>& todo, LinkSetup& setup, const std::string& backups,
             std::istream& in, TransferMeter* meter) {
  Answers answers{in, o_.answers_shown, signals_};
  std::string error;
  for (size_t i = 0; i < todo.size(); ++i) {
    const int64_t k = todo[i];
    if (signal_taken(signals_)) return Stop::signal;
    if (!o_.automatic && wait_for_pager(answers, plan_, k, io_) == Next::quit)
      return signal_taken(signals_) ? Stop::signal : Stop::quit;
    std::optional<int64_t> off;
    // Pager k of a box of virtual pagers is its file k + 1, so that a resume
    // into the same box takes up the pagers its journal names.
    const int file = static_cast<int>(k + 1);
    if (i > 0 || setup.box_pager != file) {
      if (!setup.connect_box(file, i > 0, &error)) {
        io_.err << "k55tool: " << error << "\n";
        return Stop::trouble;
      }
      if (!setup.box.empty() && i > 0) tell_link(setup, io_);
    }
    if (i > 0) off = todo[i - 1];
    const Stop stop = pager(k, off, setup, backups, answers, meter);
    if (stop != Stop::none) return stop;
  }
  return Stop::none;
}

// The run a journal holds, locked, with the journal's text; refused when
// the options given with --resume would make another run.
int resumed_run(const BatchOptions& o, Journal& journal, RunDescription& run, std::string& text,
                Streams io) {
  std::string error;
  const Journal::Opened opened = journal.reopen(o.journal, &text, &error);
  if (opened != Journal::Opened::ok) {
    io.err << "k55tool: " << error << "\n";
    return opened_status(opened);
  }
  if (!read_header(text, o.journal, run, &error)) {
    io.err << "k55tool: refused: " << error << "\n";
    return kRefused;
  }
  std::vector<std::string> found;
  const int compared = resume_differences(o, run, found, io);
  if (compared != kDone) return compared;
  if (found.empty()) return kDone;
  io.err << "k55tool: refused, nothing written: --resume " << o.journal
         << " continues its own run; given otherwise:\n";
  for (const std::string& f : found) io.err << "  " << f << "\n";
  return kRefused;
}

// Every pager with no verified line, each one the journal knows of noted.
std::vector<int64_t> pagers_to_do(const Plan& plan, const RunState& state, Streams io) {
  std::vector<int64_t> todo;
  for (int64_t k = 0; k < plan.run.count; ++k) {
    const auto last = state.last.find(k);
    if (last != state.last.end() && last->second == "verified") continue;
    todo.push_back(k);
    if (last != state.last.end()) {
      io.err << "note: pager " << k + 1 << " " << what_became_of(last->second)
             << ": it is written again\n";
    }
  }
  for (const std::string& note : state.notes) io.err << "note: " << note << "\n";
  return todo;
}

// A new run's journal made and its first line written. A resumed one's
// line cut off is ended by its next line.
int start_journal(const BatchOptions& o, const Environment& env, const Plan& plan,
                  const std::vector<int64_t>& todo, Journal& journal, Streams io) {
  std::string error;
  if (o.resume) {
    io.err << "resuming at pager " << todo.front() + 1 << "\n";
    return kDone;
  }
  const Journal::Opened opened =
      o.journal.empty() ? default_journal(journal, env, &error) : journal.create(o.journal, &error);
  if (opened != Journal::Opened::ok) {
    io.err << "k55tool: " << error << "\n";
    return opened_status(opened);
  }
  if (!journal.append(header_line(plan.run), &error)) {
    io.err << "k55tool: cannot write journal " << journal.path() << ": " << error
           << "; nothing written\n";
    return kTrouble;
  }
  io.err << "journal: " << journal.path() << "\n";
  return kDone;
}

}  // namespace

int batch_command(const BatchOptions& o, const Environment& env, std::istream& in, Streams io,
                  const BatchSeams& seams) {
  if (!o.status_of.empty()) return box_status_command(o.status_of, io);
  StopSignals unsignalled;
  StopSignals& signals = seams.signals != nullptr ? *seams.signals : unsignalled;
  const HeldSignals held(&signals);
  Journal journal(seams.journal);
  RunDescription run;
  std::string text;
  std::string error;
  const int described =
      o.resume ? resumed_run(o, journal, run, text, io) : describe_new_run(o, run, io);
  if (described != kDone) return described;
  Plan plan;
  std::string refused;
  const int planned = make_plan(run, plan, &refused, io);
  if (!o.resume && !o.step && !run.listed() && plan.run.step != 0) {
    io.err << "step " << plan.run.step
           << ": the smallest that gives each pager numbers of its own, each in its frame "
              "(--step chooses another)\n";
  }
  RunState state;
  if (o.resume && planned == kDone && !read_outcomes(text, o.journal, plan, state, &error)) {
    io.err << "k55tool: refused: " << error << "\n";
    return kRefused;
  }
  if (o.dry_run) {
    print_plan(plan, o.resume ? &state : nullptr, refused, io);
    return planned;
  }
  if (planned != kDone) {
    if (!refused.empty()) io.err << "k55tool: refused, nothing written: " << refused << "\n";
    return planned;
  }
  const std::vector<int64_t> todo = pagers_to_do(plan, state, io);
  if (o.resume && todo.empty()) {
    if (o.json) {
      // The whole run, each of its pagers verified before.
      print_summary({count_box(plan.run.count, state.last), plan.run.count, 0}, o, plan.run,
                    o.journal, true, io);
    } else {
      io.out << "batch: every pager of the run is verified; nothing to do\n";
    }
    return kDone;
  }
  const int started = start_journal(o, env, plan, todo, journal, io);
  if (started != kDone) return started;

  Run batch(o, plan, journal, signals, io);
  batch.last = state.last;
  History history(history_file(default_pager_file(env)));
  batch.history = &history;
  bool in_use = false;
  std::unique_ptr<LinkSetup> setup = open_link(env, &error, &in_use, "k55tool", port_notice(io.err),
                                               static_cast<int>(todo.front() + 1));
  Stop stop = Stop::trouble;
  if (!setup) {
    io.err << "k55tool: " << error << "\n";
    // A pager that another programme holds refuses, as in every command.
    if (in_use) stop = Stop::refused;
  } else {
    tell_link(*setup, io);
    stop = batch.go(todo, *setup, backup_dir(default_pager_file(env)), in, seams.meter);
  }
  const Summary summary{count_box(plan.run.count, batch.last), plan.run.count, batch.verified_now};
  const bool done = summary.box.verified == plan.run.count;
  print_summary(summary, o, plan.run, journal.path(), done && stop == Stop::none, io);
  if (!done || stop != Stop::none)
    io.err << "To go on: " << resume_command(journal.path(), o.automatic) << "\n";
  if (stop == Stop::signal || signal_taken(signals)) return signal_status(signals);
  if (stop == Stop::trouble) return kTrouble;
  return done && stop == Stop::none ? kDone : kRefused;
}

}  // namespace k55
