#include "files/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "files/durable.h"
#include "files/state_path.h"
#include "model/settings.h"

namespace k55 {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The address a numbers key names; -1 for any other key.
int address_of(const std::string& key) {
  for (int a = 0; a < 4; ++a)
    if (key == pn_key(a)) return a;
  return -1;
}

void optional_text(Json& j, const char* name, const std::string& text) {
  if (!text.empty()) j[name] = text;
}

std::string text_of(const Json& j, const char* name) {
  const auto at = j.find(name);
  return at != j.end() && at->is_string() ? at->get<std::string>() : std::string();
}

// Why open_regular failed: what the file is instead, or errno's reason.
std::string failure(const std::string& kind) {
  return kind.empty() ? std::strerror(errno) : kind + ", not a regular file";
}

// The history open for appending, made when missing, through the state
// folder's rules; never a FIFO or a device, whose open could wait. -1, with
// the reason, when it cannot be used.
int open_for_append(const HeldFile& file, bool* fresh, std::string* error) {
  const std::string& path = file.path;
  const int dir = file.folder.fd();
  struct stat st {};
  *fresh = ::fstatat(dir, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
  const int fd = open_state_file(file.folder, file.name, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK);
  if (fd < 0 && !*fresh && S_ISLNK(st.st_mode)) {
    *error = "cannot open " + path +
             ": a symbolic link, which a file of the state folder never is: put the file itself "
             "there";
    return -1;
  }
  if (fd < 0) {
    const bool other = !*fresh && !S_ISREG(st.st_mode);
    *error = "cannot open " + path + ": " +
             (other ? failure(kind_of(st.st_mode)) : std::strerror(errno));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "cannot open " + path + ": " + failure(kind_of(st.st_mode));
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Appends the whole line and syncs it; the reason when it cannot.
std::string write_line(const std::string& path, const std::string& text) {
  const fs::path folder = fs::path(path).parent_path();
  std::string why;
  HeldFile file{make_state_folder(folder.empty() ? "." : folder.string(), &why),
                fs::path(path).filename().string(), path};
  if (!file.folder) return "cannot use the folder " + folder.string() + ": " + why;
  bool fresh = false;
  std::string problem;
  const int fd = open_for_append(file, &fresh, &problem);
  if (fd < 0) return problem;
  // A line cut off (a power cut) is ended first, so that this one stands on
  // its own; a write that fails is taken back, so that none is torn.
  struct stat at {};
  char last = '\n';
  if (::fstat(fd, &at) == 0 && at.st_size > 0) {
    if (::pread(fd, &last, 1, at.st_size - 1) != 1) last = '\n';
  }
  const std::string whole = (last == '\n' ? "" : "\n") + text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
  const bool written = write_all(fd, bytes, whole.size()) && ::fsync(fd) == 0;
  const int cause = errno;
  if (!written && ::ftruncate(fd, at.st_size) == 0) ::fsync(fd);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    return "cannot write " + path + ": " + std::strerror(written ? errno : cause);
  }
  if (fresh) sync_folder(file.folder);
  return {};
}

}  // namespace

std::string history_file(const std::string& memory_path) {
  return (fs::path(memory_path).parent_path() / "history.jsonl").string();
}

std::string utc_text(std::time_t when) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string history_json(const HistoryLine& line) {
  Json j;
  j["time"] = line.time;
  j["programme"] = line.programme;
  j["command"] = line.command;
  j["link"] = line.link;
  j["numbers"] = Json::object();
  for (const PagerNumber& n : line.numbers) j["numbers"][pn_key(n.address)] = n.pn;
  j["outcome"] = line.outcome;
  optional_text(j, "difference", line.difference);
  optional_text(j, "reason", line.reason);
  optional_text(j, "backup", line.backup);
  optional_text(j, "journal", line.journal);
  if (line.pager) j["pager"] = *line.pager;
  // A file name in another code than UTF-8 is kept readable, not refused.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HistoryLine> parse_history_line(const std::string& text) {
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
    problem = write_line(path_, history_json(line) + "\n");
  } catch (const std::exception& e) {  // no memory for the line, above all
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
      if (line.size() > kLongestHistoryLine) {
        too_long = true;
        line.clear();
      }
      if (stop == nullptr) break;
      end_line();
      at = stop + 1;
    }
  }
  ::close(fd);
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
    return std::nullopt;
  }
  return lines;
}

}  // namespace k55
