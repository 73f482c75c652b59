/*
 * Keeps the journal of a batch run: writes its lines, opens its file under a lock, and reads a run
 * back from its text. A new run calls create or create_in and then appends a header_line followed
 * by attempt_lines. A resumed one calls reopen, then read_header for the description, then
 * read_outcomes with the plan. The lines written and the checks made on reading mirror each other,
 * so a change to a member's name or form has to be made on both sides. A line counts as whole only
 * with its newline, which is how a write that was cut short is recognised.
 */
#include "tool/journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "files/json_text.h"
#include "files/state_path.h"
#include "files/time_stamp.h"

namespace k55 {

namespace {

using nlohmann::json;

// Written as the "journal" member of each header and demanded by run_of; with another value here,
// journals already on disk would no longer be accepted.
constexpr const char* kKind = "k55tool batch";

Json numbers_json(const Numbers& numbers) {
  Json out = Json::object();
  // Only the addresses present in the map get a member; read_outcomes looks them up again by the
  // same pn_key.
  for (const auto& [address, number] : numbers) out[pn_key(address)] = pn_text(number);
  return out;
}

std::string hex_of(const ConfigBytes& bytes) {
  std::string text;
  // Room for two digits and the terminating null that snprintf adds. The width of 02 keeps small
  // bytes at two digits, 10 becoming "0a", which the length test in bytes_of relies on.
  char two[3];
  for (const uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

bool bytes_of(const std::string& hex, ConfigBytes& bytes) {
  // The exact length is checked first, so every pair of digits read below lies inside the text. On
  // a later failure `bytes` may be partly filled.
  if (hex.size() != 2 * bytes.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return false;
    bytes[i] = static_cast<uint8_t>(value);
  }
  return true;
}

std::optional<int64_t> pn_of(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const std::string text = j.get<std::string>();
  // At most seven digits get through, so stoll can neither throw nor overflow. Leading zeros are
  // allowed: "0012345" gives 12345.
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoll(text);
}

std::optional<int64_t> whole_of(const json& j, const char* name, int64_t low, int64_t high) {
  const auto at = j.find(name);
  // Both bounds are inclusive. A missing member, a fraction such as 2.0 or a number in quotes
  // gives no value, and the caller treats them alike.
  if (at == j.end() || !at->is_number_integer()) return std::nullopt;
  const int64_t value = at->get<int64_t>();
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The run in a parsed first line; false when a part is missing or malformed.
bool run_of(const json& j, RunDescription& run) {
  // value() throws when the member is there with another type; read_header catches that. `run` is
  // filled step by step, so its contents count only when true is returned.
  if (!j.is_object() || j.value("journal", "") != kKind) return false;
  const auto bytes = j.find("bytes");
  if (bytes == j.end() || !bytes->is_string() || !bytes_of(bytes->get<std::string>(), run.bytes))
    return false;
  run.config = j.value("config", "");
  const std::optional<int64_t> count = whole_of(j, "count", 1, kMaxPagers);
  if (!count) return false;
  run.count = *count;
  // The presence of "list" chooses the form: a listed run needs its file name and numbers, any
  // other run needs "step" and "first".
  if (const auto list = j.find("list"); list != j.end()) {
    run.list_file = j.value("numbers_file", "");
    // One list line belongs to each pager, so a count of 3 with two lines is refused.
    if (run.list_file.empty() || !list->is_array() || list->size() != static_cast<size_t>(*count))
      return false;
    for (const json& line : *list) {
      if (!line.is_array() || line.empty()) return false;
      std::vector<int64_t> numbers;
      for (const json& n : line) {
        const std::optional<int64_t> pn = pn_of(n);
        if (!pn) return false;
        numbers.push_back(*pn);
      }
      run.list.push_back(numbers);
    }
    return true;
  }
  const std::optional<int64_t> step = whole_of(j, "step", 1, kLargestNumber);
  const auto first = j.find("first");
  if (!step || first == j.end() || !pn_of(*first)) return false;
  run.step = *step;
  run.first = pn_of(*first);
  return true;
}

// A kill while the first line was being written leaves part of it and no
// whole line: no run was started, and the journal can be begun again.
// Whether the text begins with a journal's first line.
bool holds_run(const std::string& text) {
  // Matches the raw start of the text, and so relies on header_line setting "journal" first and on
  // json_text writing it there without spaces.
  const std::string head = std::string("{\"journal\":\"") + kKind + "\"";
  return text.compare(0, head.size(), head) == 0;
}

bool header_cut_off(const std::string& text) {
  const std::string head = std::string("{\"journal\":\"") + kKind + "\"";
  // Both conditions matter, because begin clears a file for which this is true: a newline means a
  // whole line exists, and a text that lacks the full opening could be somebody's other file.
  return text.find('\n') == std::string::npos && text.size() >= head.size() &&
         text.compare(0, head.size(), head) == 0;
}

}  // namespace

std::string attempt_line(int64_t k, const Numbers& numbers, const Attempt& a) {
  Json out;
  out["time"] = utc_text(std::time(nullptr));
  // This is the pager's index in the plan, from 0, as read_outcomes uses it.
  out["pager"] = k;
  out["numbers"] = numbers_json(numbers);
  out["outcome"] = a.outcome;
  // Empty details are left out, not written as empty strings.
  if (!a.difference.empty()) out["difference"] = a.difference;
  if (!a.reason.empty()) out["reason"] = a.reason;
  if (!a.backup.empty()) out["backup"] = a.backup;
  // The newline belongs to the line and marks it as whole; read_outcomes takes a last line without
  // one as cut off.
  return json_text(out) + "\n";
}

std::string header_line(const RunDescription& run) {
  Json out;
  out["journal"] = kKind;
  out["time"] = utc_text(std::time(nullptr));
  out["config"] = run.config;
  out["bytes"] = hex_of(run.bytes);
  out["count"] = run.count;
  // Either the list or the step and first number are written, never both, since run_of tells the
  // two forms apart by "list".
  if (run.listed()) {
    out["numbers_file"] = run.list_file;
    out["list"] = Json::array();
    for (const std::vector<int64_t>& line : run.list) {
      Json numbers = Json::array();
      for (const int64_t n : line) numbers.push_back(pn_text(n));
      out["list"].push_back(numbers);
    }
  } else {
    out["step"] = run.step;
    out["first"] = pn_text(run.first.value_or(0));
  }
  return json_text(out) + "\n";
}

Journal::Opened Journal::open(const std::string& path, int flags, mode_t mode,
                              const HeldFolder* in_state, std::string* error) {
  // Set before the file is opened, so that the messages below name the full path even when opening
  // fails.
  path_ = in_state != nullptr ? in_state->file(path) : path;
  std::string why;
  // A journal of the state folder is reached through the folder judged; one
  // given by name may lie in a shared folder, where another user could have
  // put a link or a file of theirs: neither is taken.
  const JsonLines::Opened opened =
      file_.open(path, flags | O_NOFOLLOW, mode, JsonLines::Lock::refuse, &why, in_state);
  struct stat st {};
  switch (opened) {
    case JsonLines::Opened::ok:
      // The check is made on the open descriptor, not on the name, so it judges the very file that
      // will be written even if the name is changed meanwhile. A refused file is closed again.
      if (in_state == nullptr && !owned_alone(file_.fd(), path_, "journal", error)) {
        file_.close();
        return Opened::unusable;
      }
      return Opened::ok;
    case JsonLines::Opened::in_use:
      *error = "journal " + path_ + " is in use by another run" +
               (why.empty() ? std::string() : " (" + why + ")") + "; nothing written";
      return Opened::in_use;
    case JsonLines::Opened::unlockable:
      *error = "cannot lock journal " + path_ + ": " + why;
      return Opened::unusable;
    case JsonLines::Opened::unusable:
      // O_NOFOLLOW makes opening a link fail with ELOOP, but too many links among the folders of
      // the path give the same error. lstat settles whether the last name itself is the link.
      if (errno == ELOOP && ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        *error = "journal " + path_ +
                 " is a symbolic link, which could lead anywhere: name the journal itself";
        return Opened::unusable;
      }
      break;
  }
  *error = "cannot use journal " + path_ + ": " + why;
  return Opened::unusable;
}

Journal::Opened Journal::create(const std::string& path, std::string* error) {
  // Without O_EXCL an existing file opens too, and begin then decides by its contents whether it
  // can be used.
  return begin(open(path, O_CREAT, 0644, nullptr, error), error);
}

Journal::Opened Journal::create_in(const HeldFolder& runs, const std::string& name,
                                   std::string* error) {
  // A journal of the state folder is a new file of its own, as its other files are.
  return begin(open(name, O_CREAT | O_EXCL, kStateFileMode, &runs, error), error);
}

Journal::Opened Journal::begin(Opened opened, std::string* error) {
  // A failed open passes straight through, with the error text it has already set.
  if (opened != Opened::ok) return opened;
  const std::string& path = path_;
  constexpr size_t kMost = 1 << 20;  // more than any first line
  std::string text;
  std::string why;
  // One byte more than the limit is asked for, so that a longer file shows itself by a size above
  // kMost without being read whole.
  if (!file_.read(&text, kMost + 1, &why)) {
    *error = "cannot use journal " + path + ": " + why;
    return Opened::unusable;
  }
  if (text.empty()) return Opened::ok;
  // Nothing is cleared unless it is plainly an unfinished header; everything else is kept, and the
  // message depends on whether it starts like one of our journals.
  if (text.size() > kMost || !header_cut_off(text)) {
    *error = holds_run(text)
                 ? "journal " + path + " already holds a run; --resume " + path + " continues it"
                 : path +
                       " is not the journal of a k55tool batch run, and is kept as it is: "
                       "give --journal a new file";
    return Opened::unusable;
  }
  // The remains must go before the new header is appended; otherwise the two would run together in
  // a first line that read_header refuses.
  if (!file_.clear(&why)) {
    *error = "cannot use journal " + path + ": " + why;
    return Opened::unusable;
  }
  return Opened::ok;
}

Journal::Opened Journal::reopen(const std::string& path, std::string* text, std::string* error) {
  // O_CREAT is not passed, so resuming a mistyped name does not leave a new file behind.
  const Opened opened = open(path, 0, 0, nullptr, error);
  if (opened != Opened::ok) return opened;
  std::string why;
  if (!file_.read(text, std::string::npos, &why)) {
    *error = "cannot read journal " + path + ": " + why;
    return Opened::unusable;
  }
  return Opened::ok;
}

bool Journal::append(const std::string& line, std::string* error) {
  // The line has to bring its own newline, as those of attempt_line and header_line do.
  return file_.append(line, error);
}

bool read_header(const std::string& text, const std::string& path, RunDescription& run,
                 std::string* error) {
  const size_t end = text.find('\n');
  // The last argument turns parse exceptions off: bad text gives a discarded value, tested below.
  // Without a newline the whole text is parsed, but it is still refused, as the header was never
  // finished.
  const json j = json::parse(text.substr(0, end), nullptr, false);
  bool ours = false;
  try {
    ours = end != std::string::npos && !j.is_discarded() && run_of(j, run);
  } catch (const json::exception&) {  // a member of another type
  }
  if (!ours) {
    *error = path + " is not the journal of a k55tool batch run (its first line does not " +
             "describe one); nothing appended";
    return false;
  }
  return true;
}

bool read_outcomes(const std::string& text, const std::string& path, const Plan& plan,
                   RunState& state, std::string* error) {
  size_t from = text.find('\n') + 1;
  for (int line_no = 2; from < text.size(); ++line_no) {
    const std::string where = "journal " + path + " line " + std::to_string(line_no);
    const size_t end = text.find('\n', from);
    // A kill during a write can leave such a tail. It is noted and reading stops without an error,
    // so the run can still be continued.
    if (end == std::string::npos) {
      state.notes.push_back(where + " is no whole line, cut off while being written");
      break;
    }
    const json j = json::parse(text.substr(from, end - from), nullptr, false);
    // Moved on before the line is judged, so that the `continue` below goes to the next line and
    // not round the same one.
    from = end + 1;
    const bool pager_line = !j.is_discarded() && j.is_object() &&
                            whole_of(j, "pager", 0, kMaxPagers) && j.contains("outcome") &&
                            j["outcome"].is_string();
    if (!pager_line) {
      state.notes.push_back(where + " is no pager's line, cut off while being written");
      continue;
    }
    const int64_t k = j["pager"].get<int64_t>();
    Numbers numbers;
    bool numbered = j.contains("numbers") && j["numbers"].is_object();
    if (numbered) {
      for (int a = 0; a < 4; ++a) {
        const auto n = j["numbers"].find(pn_key(a));
        // An address without a number is simply left out of `numbers`; the comparison with the
        // plan below catches one that should have been there.
        if (n == j["numbers"].end()) continue;
        const std::optional<int64_t> pn = pn_of(*n);
        numbered = numbered && pn.has_value();
        if (pn) numbers[a] = *pn;
      }
    }
    // The index is tested before plan.pagers[k] is read. A mismatch ends the reading, because the
    // outcome would otherwise be credited to a pager with other numbers.
    if (k >= static_cast<int64_t>(plan.pagers.size()) || !numbered || numbers != plan.pagers[k]) {
      *error = where + ": pager " + std::to_string(k) + " is not what this run gives it";
      return false;
    }
    std::string& last = state.last[k];
    // Once verified, a pager stays so whatever later lines say. Otherwise the latest line wins:
    // "started" then "failed" leaves "failed", and a "started" with nothing after it remains,
    // showing an attempt that has no outcome.
    if (last != "verified") last = j["outcome"].get<std::string>();
  }
  return true;
}

}  // namespace k55
