/*
 * Turns a transfer's record into one line of JSON, adds it to the history, and reads such lines
 * back. History::append stamps the record, history_json builds the object and write_line puts the
 * text into the locked file. On the way back, each_history_line cuts the file into lines,
 * parse_history_line rebuilds the records and read_history gathers them. A failed write ends as
 * text in problem_, so a caller learns of it by asking take_problem.
 */
#include "files/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "files/durable.h"
#include "files/json_lines.h"
#include "files/state_path.h"
#include "files/time_stamp.h"
#include "model/settings.h"

namespace k55 {

namespace {

namespace fs = std::filesystem;

// The address a numbers key names; -1 for any other key.
int address_of(const std::string& key) {
  // Compares with what pn_key makes, as history_json does when writing, so both directions share
  // one spelling.
  for (int a = 0; a < 4; ++a)
    if (key == pn_key(a)) return a;
  return -1;
}

// An empty text leaves its member out; text_of gives an empty string for a missing member, so the
// record reads back the same.
void optional_text(Json& j, const char* name, const std::string& text) {
  if (!text.empty()) j[name] = text;
}

std::string text_of(const Json& j, const char* name) {
  const auto at = j.find(name);
  return at != j.end() && at->is_string() ? at->get<std::string>() : std::string();
}

// Why open_regular failed: what the file is instead, or errno's reason.
std::string failure(const std::string& kind) {
  // An empty kind leaves errno to tell the reason, so no other call may come between the failed
  // open and this one.
  return kind.empty() ? std::strerror(errno) : kind + ", not a regular file";
}

// Appends the whole line, synced, to the history, made when missing through
// the state folder's rules; the reason when it cannot.
std::string write_line(const std::string& path, const std::string& text) {
  // A bare file name has an empty parent, which stands for the working folder.
  const fs::path folder = fs::path(path).parent_path();
  std::string why;
  const HeldFolder held = make_state_folder(folder.empty() ? "." : folder.string(), &why);
  if (!held) return "cannot use the folder " + folder.string() + ": " + why;
  const std::string name = fs::path(path).filename().string();
  JsonLines file;
  // The name alone is opened, through the held folder, so the file lands in the folder that was
  // judged even if the path leads elsewhere by now.
  const JsonLines::Opened opened =
      file.open(name, O_CREAT | O_NOFOLLOW, kStateFileMode, JsonLines::Lock::wait, &why, &held);
  struct stat st {};
  // errno is tested first because fstatat may change it; the look that follows no link confirms
  // that the name itself is one.
  if (opened == JsonLines::Opened::unusable && errno == ELOOP &&
      ::fstatat(held.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return "cannot open " + path +
           ": a symbolic link, which a file of the state folder never is: put the file itself "
           "there";
  }
  if (opened == JsonLines::Opened::in_use) {
    return "cannot write " + path + ": in use by another programme" +
           (why.empty() ? std::string() : " (" + why + ")");
  }
  if (opened == JsonLines::Opened::unlockable) return "cannot lock " + path + ": " + why;
  if (opened != JsonLines::Opened::ok) return "cannot open " + path + ": " + why;
  if (!file.append(text, &why)) return "cannot write " + path + ": " + why;
  // Closed here and not left to the destructor, which would drop a failure reported at the close.
  if (!file.close()) return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

}  // namespace

std::string history_file(const std::string& memory_path) {
  return (fs::path(memory_path).parent_path() / "history.jsonl").string();
}

Json history_json(const HistoryLine& line) {
  Json j;
  j["time"] = line.time;
  j["programme"] = line.programme;
  j["command"] = line.command;
  j["link"] = line.link;
  j["numbers"] = Json::object();
  // Two entries with one address share a key, so the later pn stays.
  for (const PagerNumber& n : line.numbers) j["numbers"][pn_key(n.address)] = n.pn;
  j["outcome"] = line.outcome;
  optional_text(j, "difference", line.difference);
  optional_text(j, "reason", line.reason);
  optional_text(j, "backup", line.backup);
  optional_text(j, "journal", line.journal);
  // Tests whether a pager is set, not its value: pager 0 is written too.
  if (line.pager) j["pager"] = *line.pager;
  return j;
}

std::optional<HistoryLine> parse_history_line(const std::string& text) {
  // With exceptions off, broken JSON gives a discarded value, which is no object and so ends at
  // the next test.
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  HistoryLine line;
  line.time = text_of(j, "time");
  line.programme = text_of(j, "programme");
  line.command = text_of(j, "command");
  line.outcome = text_of(j, "outcome");
  if (line.time.empty() || line.programme.empty() || line.command.empty() || line.outcome.empty()) {
    return std::nullopt;
  }
  line.link = text_of(j, "link");
  line.difference = text_of(j, "difference");
  line.reason = text_of(j, "reason");
  line.backup = text_of(j, "backup");
  line.journal = text_of(j, "journal");
  // Unknown keys and values that are not text are passed over one by one; they do not make the
  // line damaged.
  if (const auto numbers = j.find("numbers"); numbers != j.end() && numbers->is_object()) {
    for (const auto& [key, value] : numbers->items()) {
      const int address = address_of(key);
      if (address >= 0 && value.is_string()) line.numbers.push_back({address, value});
    }
  }
  if (const auto pager = j.find("pager"); pager != j.end() && pager->is_number_integer()) {
    line.pager = pager->get<int64_t>();
  }
  return line;
}

void History::append(HistoryLine line, std::time_t when) {
  line.time = utc_text(when);
  std::string problem;
  try {
    problem = write_line(path_, json_text(history_json(line)) + "\n");
  } catch (const std::exception& e) {  // no memory for the line, above all
    // The error becomes a kept problem, since a lost line must not stop the transfer.
    problem = e.what();
  }
  if (!problem.empty() && problem_.empty()) problem_ = problem;
}

std::string History::take_problem() {
  if (told_ || problem_.empty()) return {};
  told_ = true;
  return problem_;
}

bool each_history_line(const std::string& path, const std::function<bool(std::string_view)>& wanted,
                       const std::function<void(HistoryLine&&)>& take, std::vector<int>* damaged,
                       std::string* error) {
  std::string kind;
  const int fd = open_regular(path, O_RDONLY, 0, &kind);
  if (fd < 0) {
    if (kind.empty() && errno == ENOENT) return true;
    *error = "cannot read " + path + ": " + failure(kind);
    return false;
  }
  int number = 0;
  std::string line;       // the line read so far
  bool too_long = false;  // the line is past kLongestHistoryLine: passed over
  // Ends the line gathered so far and resets for the next. Passed-over lines are counted too, so
  // the numbers in damaged match the file's own lines.
  const auto end_line = [&] {
    ++number;
    const bool looked_at = !too_long && (wanted == nullptr || wanted(line));
    std::optional<HistoryLine> parsed;
    if (looked_at) parsed = parse_history_line(line);
    if (parsed) take(std::move(*parsed));
    if ((too_long || (looked_at && !parsed)) && damaged != nullptr) damaged->push_back(number);
    line.clear();
    too_long = false;
  };
  std::vector<char> block(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    for (const char* at = block.data(); at < block.data() + n;) {
      const char* stop = static_cast<const char*>(std::memchr(at, '\n', block.data() + n - at));
      const char* piece_end = stop != nullptr ? stop : block.data() + n;
      if (!too_long) line.append(at, piece_end);
      // Checked after each piece, so the text held stays within the limit plus one block: 1048576
      // + 65536 bytes. A line of exactly 1048576 bytes is still parsed.
      if (line.size() > kLongestHistoryLine) {
        too_long = true;
        line.clear();
      }
      // The rest of this line comes with the next block; line and too_long carry over.
      if (stop == nullptr) break;
      end_line();
      at = stop + 1;
    }
  }
  ::close(fd);
  // A last line without its newline still counts, be it whole or cut short.
  if (!line.empty() || too_long) end_line();
  return true;
}

std::optional<std::vector<HistoryLine>> read_history(const std::string& path,
                                                     std::vector<int>* damaged,
                                                     std::string* error) {
  std::vector<HistoryLine> lines;
  if (!each_history_line(
          path, nullptr, [&lines](HistoryLine&& line) { lines.push_back(std::move(line)); },
          damaged, error)) {
    // Lines taken before a read error are dropped, so a caller does not mistake a part for the
    // whole history.
    return std::nullopt;
  }
  return lines;
}

}  // namespace k55
