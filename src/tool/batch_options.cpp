#include "tool/batch_options.h"

#include "model/shown.h"
#include "tool/common.h"
#include "tool/nearest.h"

namespace k55 {

namespace {

// A whole number of up to ten digits from `low` to `high`.
std::optional<int64_t> number_of(const std::string& text, int64_t low, int64_t high) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

struct NumberOption {
  const char* name;
  int64_t low;
  int64_t high;
};

constexpr NumberOption kCount{"--count", 1, kMaxPagers};
constexpr NumberOption kStep{"--step", 1, kLargestNumber};
constexpr NumberOption kFirst{"--first", 0, kLargestNumber};
constexpr int64_t kDefaultStep = 8;

bool take_number(const NumberOption& option, const std::string& text, std::optional<int64_t>& value,
                 std::string* error) {
  value = number_of(text, option.low, option.high);
  if (value) return true;
  *error = std::string("batch: ") + option.name + " takes a whole number from " +
           std::to_string(option.low) + " to " + std::to_string(option.high) + ", not '" +
           shown(text) + "'";
  return false;
}

}  // namespace

std::optional<BatchOptions> parse_batch(const std::vector<std::string>& args, std::string* error) {
  BatchOptions o;
  std::string resume;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--count" || a == "--step" || a == "--first" || a == "--journal" ||
                        a == "--resume" || a == "--numbers";
    if (valued && i + 1 == args.size()) {
      *error = "batch: " + a + " takes a value";
      return std::nullopt;
    }
    if (a == "--count") {
      if (!take_number(kCount, args[++i], o.count, error)) return std::nullopt;
    } else if (a == "--step") {
      if (!take_number(kStep, args[++i], o.step, error)) return std::nullopt;
    } else if (a == "--first") {
      if (!take_number(kFirst, args[++i], o.first, error)) return std::nullopt;
    } else if (a == "--numbers") {
      o.numbers = args[++i];
    } else if (a == "--journal") {
      o.journal = args[++i];
    } else if (a == "--resume") {
      resume = args[++i];
    } else if (a == "--auto") {
      o.automatic = true;
    } else if (a == "--dry-run") {
      o.dry_run = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "batch: unknown option '" + shown(a) + "'" +
               did_you_mean(a, {"--count", "--step", "--first", "--numbers", "--journal",
                                "--resume", "--auto", "--dry-run", "--json"});
      return std::nullopt;
    } else if (o.config.empty()) {
      o.config = a;
    } else {
      *error = "batch: one configuration file only";
      return std::nullopt;
    }
  }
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
    if (!o.journal.empty() && o.journal != resume) {
      *error = "batch: --resume FILE goes on writing FILE; give no other --journal";
      return std::nullopt;
    }
    o.journal = resume;
    o.resume = true;
  }
  return o;
}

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
    run.list_file = o.numbers;
    run.list = std::move(list.pagers);
    run.list_lines = std::move(list.lines);
    run.count = static_cast<int64_t>(run.list.size());
    return kDone;
  }
  run.count = *o.count;
  run.step = o.step.value_or(kDefaultStep);
  run.first = o.first;
  return kDone;
}

std::string stepped_text(const RunDescription& run) {
  return "--step " + std::to_string(run.step) + " --first " + pn_text(run.first.value_or(0));
}

int resume_differences(const BatchOptions& o, const RunDescription& run,
                       std::vector<std::string>& found, Streams io) {
  if (!o.config.empty()) {
    RunDescription given;
    if (!load_run_config(o.config, given, io)) return kTrouble;
    if (given.bytes != run.bytes) {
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
