/*
 * Turns the parsed arguments of a batch run into a checked BatchOptions, then into a
 * RunDescription, or into a list of what the options contradict in a run already journalled.
 * batch_options comes first, because describe_new_run relies on its refusals when it reads the
 * count. On a resumed run resume_differences takes the place of describe_new_run and only
 * compares, leaving the run as the journal gave it.
 */
#include "tool/batch_options.h"

#include "tool/common.h"

namespace k55 {

namespace {

constexpr int64_t kDefaultStep = 8;

std::string value_or_empty(const Parsed& args, const std::string& name) {
  const std::string* value = args.value(name);
  return value != nullptr ? *value : "";
}

}  // namespace

std::optional<BatchOptions> batch_options(const Parsed& args, std::string* error) {
  BatchOptions o;
  if (!args.words.empty()) o.config = args.words[0];
  o.count = args.number("--count");
  o.step = args.number("--step");
  o.first = args.number("--first");
  o.numbers = value_or_empty(args, "--numbers");
  o.journal = value_or_empty(args, "--journal");
  o.automatic = args.flag("--auto");
  o.dry_run = args.flag("--dry-run");
  o.json = args.flag("--json");
  const std::string resume = value_or_empty(args, "--resume");
  // With --resume this clash is let through: the options are then only compared with the journal's
  // run, in resume_differences.
  if (!o.numbers.empty() && (o.count || o.step || o.first) && resume.empty()) {
    *error =
        "batch: --numbers FILE gives every pager its numbers; give no --count, --step or "
        "--first";
    return std::nullopt;
  }
  if (resume.empty() && (o.config.empty() || (!o.count && o.numbers.empty()))) {
    *error = "batch: takes CONFIG --count N, CONFIG --numbers FILE, or --resume FILE";
    return std::nullopt;
  }
  if (!resume.empty()) {
    // The two names are compared as text, so another spelling of the same path is refused too.
    if (!o.journal.empty() && o.journal != resume) {
      *error = "batch: --resume FILE goes on writing FILE; give no other --journal";
      return std::nullopt;
    }
    o.journal = resume;
    o.resume = true;
  }
  return o;
}

// Needs options that batch_options accepted without --resume: with no list, the count is read
// unchecked. A status other than kDone may leave `run` partly filled.
int describe_new_run(const BatchOptions& o, RunDescription& run, Streams io) {
  if (!load_run_config(o.config, run, io)) return kTrouble;
  if (!o.numbers.empty()) {
    std::string error;
    NumbersList list;
    const int read = read_numbers_list(o.numbers, list, &error);
    if (read != kDone) {
      io.err << "k55tool: " << (read == kRefused ? "refused, nothing written: " : "") << error
             << "\n";
      return read;
    }
    const std::string form = form_text(list.form);
    if (!form.empty()) {
      io.err << "note: " << o.numbers << ": " << list.pagers.size() << " pagers, read past " << form
             << "\n";
    }
    // Setting the name is what makes listed() true, so the plan then takes its numbers from the
    // list and ignores step and first.
    run.list_file = o.numbers;
    run.list = std::move(list.pagers);
    run.list_lines = std::move(list.lines);
    run.count = static_cast<int64_t>(run.list.size());
    return kDone;
  }
  run.count = *o.count;
  // Left out, the step is 8, so pagers from 2004000 get 2004000, 2004008, 2004016. A step of 0 is
  // different: make_plan then looks for the smallest one that fits.
  run.step = o.step.value_or(kDefaultStep);
  run.first = o.first;
  return kDone;
}

std::string stepped_text(const RunDescription& run) {
  return "--step " + std::to_string(run.step) + " --first " + pn_text(run.first.value_or(0));
}

// Gathers every difference instead of stopping at the first. Only an unreadable configuration ends
// it early; an unreadable numbers list is reported as a difference.
int resume_differences(const BatchOptions& o, const RunDescription& run,
                       std::vector<std::string>& found, Streams io) {
  if (!o.config.empty()) {
    RunDescription given;
    if (!load_run_config(o.config, given, io)) return kTrouble;
    if (given.bytes != run.bytes) {
      // Needs no bound, since the arrays are known to differ somewhere.
      size_t at = 0;
      while (given.bytes[at] == run.bytes[at]) ++at;
      found.push_back(o.config + " is another configuration than the run's " + run.config +
                      " (byte " + std::to_string(at) + " differs)");
    }
  }
  if (o.count && *o.count != run.count) {
    found.push_back("--count " + std::to_string(*o.count) + " (the run's is " +
                    std::to_string(run.count) + ")");
  }
  const std::string listed = "the run's numbers come from the list " + run.list_file;
  // A listed run has no step, so any --step differs from it, whatever its value.
  if (o.step && (run.listed() || *o.step != run.step)) {
    found.push_back("--step " + std::to_string(*o.step) + " (" +
                    (run.listed() ? listed : "the run's is " + std::to_string(run.step)) + ")");
  }
  if (o.first && (run.listed() || *o.first != run.first)) {
    found.push_back("--first " + pn_text(*o.first) + " (" +
                    (run.listed() ? listed : "the run's is " + pn_text(run.first.value_or(0))) +
                    ")");
  }
  if (!o.numbers.empty()) {
    NumbersList list;
    std::string error;
    if (!run.listed()) {
      found.push_back("--numbers " + o.numbers + " (the run is numbered by " + stepped_text(run) +
                      ")");
    } else if (read_numbers_list(o.numbers, list, &error) != kDone) {
      found.push_back("--numbers " + o.numbers + " (" + error + ")");
    } else if (list.pagers != run.list) {
      size_t at = 0;
      while (at < list.pagers.size() && at < run.list.size() && list.pagers[at] == run.list[at])
        ++at;
      const int line = at < list.lines.size() ? list.lines[at] : list.lines.back() + 1;
      found.push_back("--numbers " + o.numbers + " (line " + std::to_string(line) +
                      " differs from the run's list)");
    }
  }
  return kDone;
}

}  // namespace k55
