#include "tool/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "codec/byte_names.h"
#include "codec/pagernum.h"
#include "files/backup.h"
#include "files/durable.h"
#include "link/lines.h"
#include "tool/common.h"
#include "tool/json.h"

namespace k55 {

namespace {

constexpr int64_t kMaxCount = 100000;
constexpr int64_t kLargestNumber = 9999999;  // seven digits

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

constexpr NumberOption kCount{"--count", 1, kMaxCount};
constexpr NumberOption kStep{"--step", 1, kLargestNumber};
constexpr NumberOption kFirst{"--first", 0, kLargestNumber};

bool take_number(const NumberOption& option, const std::string& text, int64_t& value,
                 std::string* error) {
  const std::optional<int64_t> n = number_of(text, option.low, option.high);
  if (!n) {
    *error = std::string("batch: ") + option.name + " takes a whole number from " +
             std::to_string(option.low) + " to " + std::to_string(option.high) + ", not '" + text +
             "'";
    return false;
  }
  value = *n;
  return true;
}

// The run: the configuration as loaded and decoded, and the numbers of its
// active addresses in pager 0.
struct Plan {
  Images img;
  Record rec;
  int64_t count = 0;
  int64_t step = 0;
  std::map<int, int64_t> numbers0;  // the active addresses (0 to 3) and their numbers in pager 0
};

using Numbers = std::map<int, int64_t>;

Numbers numbers_of(const Plan& plan, int64_t k) {
  Numbers n;
  for (const auto& [address, first] : plan.numbers0) n[address] = first + k * plan.step;
  return n;
}

std::string pn_text(int64_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%07lld", static_cast<long long>(number));
  return text;
}

std::string pn_key(int address) {
  return "address[" + std::to_string(address) + "].pn";
}

std::string address_name(int address, const std::string& number) {
  return "Address " + std::to_string(address + 1) + " (PN " + number + ")";
}

std::string numbers_line(const Numbers& numbers) {
  std::string line;
  for (const auto& [address, number] : numbers) line += (line.empty() ? "" : " ") + pn_text(number);
  return line;
}

// The write side of pager k; the encoder's refusal, naming the address and
// its number, when it does not encode. A number of more than seven digits
// goes to the encoder as 9999999, which it refuses as out of range.
std::string encode_pager(const Plan& plan, int64_t k, Images& img) {
  const Numbers numbers = numbers_of(plan, k);
  Record rec = plan.rec;
  for (const auto& [address, number] : numbers) {
    const bool typed = number >= 0 && number <= kLargestNumber;
    std::memcpy(rec.address[address].pn, pn_text(typed ? number : kLargestNumber).c_str(), 7);
  }
  img = plan.img;
  const uint8_t code = encode_record(rec, img);
  if (code == kEncoded) return {};
  const int address = refused_address(code);
  const auto given = numbers.find(address);  // an inactive address keeps its number
  const std::string shown =
      given != numbers.end() ? pn_text(given->second) : std::string(rec.address[address].pn, 7);
  return address_name(address, shown) + ":" + refusal_message(code);
}

// The smallest step, keeping frames, that sets the pagers' numbers apart.
int64_t step_apart(const Plan& plan) {
  int64_t low = kLargestNumber;
  int64_t high = 0;
  for (const auto& [address, number] : plan.numbers0) {
    low = std::min(low, number);
    high = std::max(high, number);
  }
  return ((high - low) / 8 + 1) * 8;
}

// Every pager of the run encodes and no number is given twice; else the
// first pager and address that fails.
std::string check_run(const Plan& plan) {
  std::map<int64_t, std::pair<int64_t, int>> given;
  Images img;
  for (int64_t k = 0; k < plan.count; ++k) {
    const std::string refused = encode_pager(plan, k, img);
    if (!refused.empty()) return "pager " + std::to_string(k) + ": " + refused;
    for (const auto& [address, number] : numbers_of(plan, k)) {
      const auto [at, fresh] = given.emplace(number, std::make_pair(k, address));
      if (fresh) continue;
      return "pager " + std::to_string(k) + ": " + address_name(address, pn_text(number)) +
             " is the number of pager " + std::to_string(at->second.first) + " Address " +
             std::to_string(at->second.second + 1) + "; a --step of " +
             std::to_string(step_apart(plan)) + " keeps the pagers' numbers apart";
    }
  }
  return {};
}

// The plan of the run; the exit status when there is none.
int make_plan(const BatchOptions& o, Plan& plan, Streams io) {
  if (!load_read_side(o.config, plan.img, io)) return kTrouble;
  const std::vector<std::string> found = check_findings(plan.img);
  if (!found.empty()) {
    io.err << "k55tool: " << o.config << " fails the check:\n";
    for (const std::string& f : found) io.err << "  " << f << "\n";
    io.err << "k55tool: refused, nothing written\n";
    return kRefused;
  }
  decode(plan.img, plan.rec);
  plan.count = o.count;
  plan.step = o.step;
  for (int a = 0; a < 4; ++a) {
    if (plan.rec.address[a].pnenable == 0) continue;
    plan.numbers0[a] = std::stoll(std::string(plan.rec.address[a].pn, 7));
  }
  if (plan.numbers0.empty()) {
    io.err << "k55tool: refused, " << o.config << " has no active address to number\n";
    return kRefused;
  }
  if (o.first) {
    const int64_t shift = *o.first - plan.numbers0.begin()->second;
    for (auto& [address, number] : plan.numbers0) number += shift;
  }
  const std::string refused = check_run(plan);
  if (!refused.empty()) {
    io.err << "k55tool: refused, nothing written: " << refused << "\n";
    return kRefused;
  }
  return kDone;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void write_numbers(JsonWriter& json, const Numbers& numbers) {
  json.key("numbers");
  json.begin_object();
  for (const auto& [address, number] : numbers) {
    json.key(pn_key(address));
    json.value(pn_text(number));
  }
  json.end_object();
}

// The numbers member of pager k's journal lines.
std::string numbers_json(const Numbers& numbers) {
  std::ostringstream out;
  JsonWriter json(out);
  json.begin_object();
  write_numbers(json, numbers);
  json.end_object();
  const std::string whole = out.str();
  return whole.substr(1, whole.size() - 2);
}

// What one attempt at a pager came to.
struct Attempt {
  const char* outcome = "failed";  // "verified", "failed" or "skipped"
  std::string difference;          // the first difference of a failed verification
  std::string reason;              // why nothing was written
  std::string backup;              // what the pager held before
};

std::string journal_line(int64_t k, const Numbers& numbers, const Attempt& a) {
  std::ostringstream out;
  JsonWriter json(out);
  json.begin_object();
  json.key("time");
  json.value(utc_now());
  json.key("pager");
  json.value(k);
  write_numbers(json, numbers);
  json.key("outcome");
  json.value(a.outcome);
  if (!a.difference.empty()) {
    json.key("difference");
    json.value(a.difference);
  }
  if (!a.reason.empty()) {
    json.key("reason");
    json.value(a.reason);
  }
  if (!a.backup.empty()) {
    json.key("backup");
    json.value(a.backup);
  }
  json.end_object();
  return out.str() + "\n";
}

std::string errno_text() {
  return std::strerror(errno);
}

// The journal, appended line by line, each line on the disk before the run
// goes on.
class Journal {
 public:
  ~Journal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& path, bool resume, std::string* error) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      *error = "cannot open journal " + path + ": " + errno_text();
      return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      *error = "cannot open journal " + path + ": " + errno_text();
      return false;
    }
    if (!resume && st.st_size > 0) {
      *error = "journal " + path + " already holds a run; --resume " + path + " continues it";
      return false;
    }
    if (!sync_directory(directory_of(path))) {
      *error = "cannot keep journal " + path + ": " + errno_text();
      return false;
    }
    return true;
  }
  bool append(const std::string& line, std::string* error) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    if (write_all(fd_, bytes, line.size()) && ::fsync(fd_) == 0) return true;
    *error = "cannot write journal " + path_ + ": " + errno_text();
    return false;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The value of `"name":` in one of our journal lines, up to the character
// that ends it.
std::string member(const std::string& line, const std::string& name) {
  const std::string tag = "\"" + name + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return {};
  const size_t from = at + tag.size();
  size_t to = from;
  if (line[from] == '{') {
    to = line.find('}', from);
    return to == std::string::npos ? std::string() : line.substr(at, to + 1 - at);
  }
  if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
  while (to < line.size() && line[to] >= '0' && line[to] <= '9') ++to;
  return line.substr(from, to - from);
}

constexpr const char* kCutOff =
    ", cut off while being written: set aside the pager it was about, which may hold its "
    "numbers\n";

// What resume_point gives, with the reason, for a journal not this run's and
// for one that cannot be read.
constexpr int64_t kNotThisRun = -1;
constexpr int64_t kUnreadable = -2;

// Where a resumed run starts: after the last verified pager the journal
// holds, which must have the numbers this run gives it.
int64_t resume_point(const std::string& path, const Plan& plan, std::string* error, Streams io) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read journal " + path + ": " + errno_text();
    return kUnreadable;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int64_t start = 0;
  size_t line_start = 0;
  int line_no = 0;
  while (line_start < text.size()) {
    ++line_no;
    const size_t end = text.find('\n', line_start);
    if (end == std::string::npos) {
      io.err << "note: journal " << path << " line " << line_no << " is no whole line" << kCutOff;
      break;
    }
    const std::string line = text.substr(line_start, end - line_start);
    line_start = end + 1;
    const std::optional<int64_t> k = number_of(member(line, "pager"), 0, kMaxCount);
    if (!k) {
      io.err << "note: journal " << path << " line " << line_no << " is no pager's line" << kCutOff;
      continue;
    }
    if (member(line, "outcome") != "verified") continue;
    if (*k >= plan.count || member(line, "numbers") != numbers_json(numbers_of(plan, *k))) {
      *error = "journal " + path + " line " + std::to_string(line_no) + ": pager " +
               std::to_string(*k) + " is not what this run gives it (other configuration, " +
               "--count, --step or --first)";
      return kNotThisRun;
    }
    start = *k + 1;
  }
  return start;
}

// The journal's last byte ends a line, so that what is appended starts one.
bool ends_a_line(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  return in.get() == '\n';
}

std::string trimmed_answer(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  while (!line.empty() && line.front() == ' ') line.erase(0, 1);
  return line;
}

// The operator's answers, from a terminal or a pipe.
struct Answers {
  std::istream& in;
  bool shown;
  // The next answer; "q" when the input has ended.
  std::string next(Streams io) {
    std::string line;
    if (!std::getline(in, line)) {
      io.err << "\nend of input\n";
      return "q";
    }
    if (!shown) io.err << "\n";
    return trimmed_answer(line);
  }
};

enum class Next { go, quit };

Next wait_for_pager(Answers& in, const Plan& plan, int64_t k, Streams io) {
  for (;;) {
    io.err << "Next: pager " << k << " (" << k + 1 << " of " << plan.count << "), numbers "
           << numbers_line(numbers_of(plan, k))
           << ". Enter when it is on the cable, q ends the run: " << std::flush;
    const std::string a = in.next(io);
    if (a.empty()) return Next::go;
    if (a == "q" || a == "Q") return Next::quit;
  }
}

// --auto polls the power-detect line this often, and writes to a pager only
// once it has read power at every poll for kSettlePolls polls, so that a
// pager still being pushed into its contacts is left alone.
constexpr uint32_t kPollCounts = kTimerHz / 100;  // 10 ms
constexpr int kSettlePolls = 10;

std::string pager_line(const Plan& plan, int64_t k) {
  return "(" + std::to_string(k + 1) + " of " + std::to_string(plan.count) + "), numbers " +
         numbers_line(numbers_of(plan, k));
}

// --auto: waits until the pager `off` (when given) is taken off the cable,
// then until pager k is on it with its power steady. False, with a message,
// when the port fails.
bool watch_for_pager(Link& link, const Plan& plan, std::optional<int64_t> off, int64_t k,
                     Streams io) {
  try {
    if (off) {
      io.err << "Take pager " << *off << " off the cable.\n" << std::flush;
      while (power_detect(link) == 1) link.clock.delay(kPollCounts);
    }
    if (off || power_detect(link) == 0)
      io.err << "Put pager " << k << " on the cable " << pager_line(plan, k) << ".\n" << std::flush;
    for (int steady = 0; steady < kSettlePolls;) {
      link.clock.delay(kPollCounts);
      steady = power_detect(link) == 1 ? steady + 1 : 0;
    }
  } catch (const PortError& e) {
    io.err << "k55tool: " << e.what() << "\n";
    return false;
  }
  io.err << "On the cable: pager " << k << " " << pager_line(plan, k) << "\n";
  return true;
}

enum class Again { retry, skip, quit };

Again ask_again(Answers& in, int64_t k, Streams io) {
  for (;;) {
    io.err << "Pager " << k
           << " not done: r retries, s skips it, q ends the run [r]: " << std::flush;
    const std::string a = in.next(io);
    if (a.empty() || a == "r" || a == "R") return Again::retry;
    if (a == "s" || a == "S") return Again::skip;
    if (a == "q" || a == "Q") return Again::quit;
  }
}

// One attempt at pager k: what it held kept first, then the write and its
// verification.
Attempt program_pager(Link& link, const Plan& plan, int64_t k, const std::string& backups,
                      Streams io) {
  Attempt a;
  Images img;
  encode_pager(plan, k, img);
  try {
    if (!powered(link, io)) {
      a.reason = "No power supply error!";
      return a;
    }
    Images before;
    a.reason = read_pager(link, before, io);
    if (!a.reason.empty()) {
      io.err << a.reason << "; nothing written\n";
      return a;
    }
    std::string error;
    const std::optional<std::string> backup =
        write_backup(before, backups, std::time(nullptr), &error);
    if (!backup) {
      a.reason = "no backup: " + error;
      io.err << "k55tool: " << a.reason << "; nothing written\n";
      return a;
    }
    a.backup = *backup;
    io.err << "backup " << a.backup << "\n";
    if (!write_pager(link, img, io)) {
      a.difference = describe_difference(img);
      return a;
    }
  } catch (const std::exception& e) {  // a failing port
    a.reason = e.what();
    io.err << "\nk55tool: " << a.reason << "\n";
    return a;
  }
  a.outcome = "verified";
  return a;
}

struct Tally {
  int64_t verified = 0;
  int64_t skipped = 0;
};

void tell_link(const LinkSetup& setup, Streams io) {
  io.err << "link: " << setup.description << "\n";
  if (!setup.warning.empty()) io.err << "k55tool: warning: " << setup.warning << "\n";
}

}  // namespace

std::optional<BatchOptions> parse_batch(const std::vector<std::string>& args, std::string* error) {
  BatchOptions o;
  bool counted = false;
  std::string resume;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued =
        a == "--count" || a == "--step" || a == "--first" || a == "--journal" || a == "--resume";
    if (valued && i + 1 == args.size()) {
      *error = "batch: " + a + " takes a value";
      return std::nullopt;
    }
    if (a == "--count") {
      if (!take_number(kCount, args[++i], o.count, error)) return std::nullopt;
      counted = true;
    } else if (a == "--step") {
      if (!take_number(kStep, args[++i], o.step, error)) return std::nullopt;
    } else if (a == "--first") {
      int64_t first = 0;
      if (!take_number(kFirst, args[++i], first, error)) return std::nullopt;
      o.first = first;
    } else if (a == "--journal") {
      o.journal = args[++i];
    } else if (a == "--resume") {
      resume = args[++i];
    } else if (a == "--auto") {
      o.automatic = true;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "batch: unknown option '" + a + "'";
      return std::nullopt;
    } else if (o.config.empty()) {
      o.config = a;
    } else {
      *error = "batch: one configuration file only";
      return std::nullopt;
    }
  }
  if (o.config.empty() || !counted) {
    *error = "batch: takes CONFIG --count N";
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

int batch_command(const BatchOptions& o, const Environment& env, std::istream& in,
                  TransferMeter* meter, Streams io) {
  Plan plan;
  const int planned = make_plan(o, plan, io);
  if (planned != kDone) return planned;
  int64_t start = 0;
  std::string error;
  if (o.resume) {
    start = resume_point(o.journal, plan, &error, io);
    if (start < 0) {
      io.err << "k55tool: " << error << "\n";
      return start == kUnreadable ? kTrouble : kRefused;
    }
    if (start == plan.count) {
      io.out << "batch: every pager of the run is verified; nothing to do\n";
      return kDone;
    }
    io.err << "resuming at pager " << start << "\n";
  }
  Journal journal;
  const bool torn = o.resume && !ends_a_line(o.journal);
  if (!o.journal.empty() &&
      (!journal.open(o.journal, o.resume, &error) || (torn && !journal.append("\n", &error)))) {
    io.err << "k55tool: " << error << "\n";
    return kTrouble;
  }
  std::unique_ptr<LinkSetup> setup = open_link(env, &error, nullptr, "k55tool");
  if (!setup) {
    io.err << "k55tool: " << error << "\n";
    return kTrouble;
  }
  tell_link(*setup, io);
  const std::string backups = backup_dir(default_pager_file(env));
  Tally tally;
  Answers answers{in, o.answers_shown};
  bool quit = false;
  for (int64_t k = start; k < plan.count && !quit; ++k) {
    if (!o.automatic && wait_for_pager(answers, plan, k, io) == Next::quit) break;
    if (k > start) {
      if (!setup->connect_next(&error)) {
        io.err << "k55tool: " << error << "\n";
        return kTrouble;
      }
      if (!setup->box.empty()) tell_link(*setup, io);
    }
    std::optional<int64_t> off;
    if (k > start) off = k - 1;
    for (;;) {
      Link link = setup->link();
      link.meter = meter;
      if (o.automatic && !watch_for_pager(link, plan, off, k, io)) return kTrouble;
      const Attempt a = program_pager(link, plan, k, backups, io);
      if (!o.journal.empty() && !journal.append(journal_line(k, numbers_of(plan, k), a), &error)) {
        io.err << "k55tool: " << error << "; the run stops\n";
        return kTrouble;
      }
      if (std::strcmp(a.outcome, "verified") == 0) {
        ++tally.verified;
        break;
      }
      const Again again = ask_again(answers, k, io);
      if (again == Again::quit) {
        quit = true;
        break;
      }
      if (again == Again::skip) {
        Attempt skipped;
        skipped.outcome = "skipped";
        if (!o.journal.empty() &&
            !journal.append(journal_line(k, numbers_of(plan, k), skipped), &error)) {
          io.err << "k55tool: " << error << "; the run stops\n";
          return kTrouble;
        }
        ++tally.skipped;
        break;
      }
      if (!setup->reconnect(&error)) {
        io.err << "k55tool: " << error << "\n";
        return kTrouble;
      }
      off = k;  // with --auto a retry waits for the pager to be seated anew
    }
  }
  const int64_t left = plan.count - start - tally.verified - tally.skipped;
  io.out << "batch: " << tally.verified << " verified, " << tally.skipped << " skipped, " << left
         << " not done, of pagers " << start << " to " << plan.count - 1 << "\n";
  return tally.verified == plan.count - start ? kDone : kRefused;
}

}  // namespace k55
