#include "tool/journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>

#include "files/durable.h"
#include "files/state_path.h"
#include "tool/json.h"

namespace k55 {

namespace {

using nlohmann::json;

constexpr const char* kKind = "k55tool batch";

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void write_numbers(JsonWriter& out, const Numbers& numbers) {
  out.key("numbers");
  out.begin_object();
  for (const auto& [address, number] : numbers) out.member(pn_key(address), pn_text(number));
  out.end_object();
}

std::string hex_of(const ConfigBytes& bytes) {
  std::string text;
  char two[3];
  for (const uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

bool bytes_of(const std::string& hex, ConfigBytes& bytes) {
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
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoll(text);
}

std::optional<int64_t> whole_of(const json& j, const char* name, int64_t low, int64_t high) {
  const auto at = j.find(name);
  if (at == j.end() || !at->is_number_integer()) return std::nullopt;
  const int64_t value = at->get<int64_t>();
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The run in a parsed first line; false when a part is missing or malformed.
bool run_of(const json& j, RunDescription& run) {
  if (!j.is_object() || j.value("journal", "") != kKind) return false;
  const auto bytes = j.find("bytes");
  if (bytes == j.end() || !bytes->is_string() || !bytes_of(bytes->get<std::string>(), run.bytes))
    return false;
  run.config = j.value("config", "");
  const std::optional<int64_t> count = whole_of(j, "count", 1, kMaxPagers);
  if (!count) return false;
  run.count = *count;
  if (const auto list = j.find("list"); list != j.end()) {
    run.list_file = j.value("numbers_file", "");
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

std::string errno_text() {
  return std::strerror(errno);
}

}  // namespace

std::string attempt_line(int64_t k, const Numbers& numbers, const Attempt& a) {
  std::ostringstream text;
  JsonWriter out(text);
  out.begin_object();
  out.member("time", utc_now());
  out.member("pager", k);
  write_numbers(out, numbers);
  out.member("outcome", a.outcome);
  if (!a.difference.empty()) out.member("difference", a.difference);
  if (!a.reason.empty()) out.member("reason", a.reason);
  if (!a.backup.empty()) out.member("backup", a.backup);
  out.end_object();
  return text.str() + "\n";
}

std::string header_line(const RunDescription& run) {
  std::ostringstream text;
  JsonWriter out(text);
  out.begin_object();
  out.member("journal", kKind);
  out.member("time", utc_now());
  out.member("config", run.config);
  out.member("bytes", hex_of(run.bytes));
  out.member("count", run.count);
  if (run.listed()) {
    out.member("numbers_file", run.list_file);
    out.key("list");
    out.begin_array();
    for (const std::vector<int64_t>& line : run.list) {
      out.begin_array();
      for (const int64_t n : line) out.value(pn_text(n));
      out.end_array();
    }
    out.end_array();
  } else {
    out.member("step", run.step);
    out.member("first", pn_text(run.first.value_or(0)));
  }
  out.end_object();
  return text.str() + "\n";
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

Journal::Opened Journal::open(const std::string& path, int flags, mode_t mode,
                              const HeldFolder* in_state, std::string* error) {
  path_ = in_state != nullptr ? in_state->file(path) : path;
  std::string kind;
  // A journal of the state folder is reached through the folder judged; one
  // given by name may lie in a shared folder, where another user could have
  // put a link or a file of theirs: neither is taken.
  fd_ =
      in_state != nullptr
          ? open_regular(path, flags | O_RDWR | O_APPEND | O_NOFOLLOW, mode, &kind, in_state->fd())
          : open_regular(path, flags | O_RDWR | O_APPEND | O_NOFOLLOW, mode, &kind);
  if (fd_ < 0) {
    struct stat st {};
    const bool link = errno == ELOOP && ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    *error = link ? "journal " + path_ +
                        " is a symbolic link, which could lead anywhere: name the journal itself"
                  : "cannot use journal " + path_ + ": " +
                        (kind.empty() ? errno_text() : kind + ", not a regular file");
    return Opened::unusable;
  }
  if (in_state == nullptr && !owned_alone(fd_, path_, "journal", error)) return Opened::unusable;
  // A lock of the process (not flock), so that a second run is told the
  // first one's process.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_SETLK, &lock) == 0) return Opened::ok;
  const int cause = errno;
  if (cause != EACCES && cause != EAGAIN) {
    *error = "cannot lock journal " + path + ": " + std::strerror(cause);
    return Opened::unusable;
  }
  struct flock holder {};
  holder.l_type = F_WRLCK;
  holder.l_whence = SEEK_SET;
  const bool known = ::fcntl(fd_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
  *error = "journal " + path + " is in use by another run" +
           (known ? " (process " + std::to_string(holder.l_pid) + ")" : std::string()) +
           "; nothing written";
  return Opened::in_use;
}

Journal::Opened Journal::create(const std::string& path, std::string* error) {
  return begin(open(path, O_CREAT, 0644, nullptr, error), nullptr, error);
}

Journal::Opened Journal::create_in(const HeldFolder& runs, const std::string& name,
                                   std::string* error) {
  // A journal of the state folder is a new file of its own, as its other files are.
  return begin(open(name, O_CREAT | O_EXCL, kStateFileMode, &runs, error), &runs, error);
}

Journal::Opened Journal::begin(Opened opened, const HeldFolder* in_state, std::string* error) {
  if (opened != Opened::ok) return opened;
  const std::string& path = path_;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *error = "cannot use journal " + path + ": " + errno_text();
    return Opened::unusable;
  }
  if (st.st_size > 0 && !header_cut_off(st.st_size)) {
    *error = holds_run()
                 ? "journal " + path + " already holds a run; --resume " + path + " continues it"
                 : path +
                       " is not the journal of a k55tool batch run, and is kept as it is: "
                       "give --journal a new file";
    return Opened::unusable;
  }
  if (st.st_size > 0 && ::ftruncate(fd_, 0) != 0) {
    *error = "cannot use journal " + path + ": " + errno_text();
    return Opened::unusable;
  }
  if (!(in_state != nullptr ? sync_folder(*in_state) : sync_directory(directory_of(path)))) {
    *error = "cannot keep journal " + path + ": " + errno_text();
    return Opened::unusable;
  }
  return Opened::ok;
}

// Whether the file begins with a journal's first line.
bool Journal::holds_run() const {
  const std::string head = std::string("{\"journal\":\"") + kKind + "\"";
  std::string text(head.size(), '\0');
  return ::pread(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         text == head;
}

// A kill while the first line was being written leaves part of it and no
// whole line: no run was started, and the journal can be begun again.
bool Journal::header_cut_off(off_t size) const {
  const std::string head = std::string("{\"journal\":\"") + kKind + "\"";
  std::string text(static_cast<size_t>(std::min<off_t>(size, 1 << 20)), '\0');
  const ssize_t n = ::pread(fd_, text.data(), text.size(), 0);
  if (n != static_cast<ssize_t>(text.size()) || size > static_cast<off_t>(text.size()))
    return false;
  return text.find('\n') == std::string::npos && text.size() >= head.size() &&
         text.compare(0, head.size(), head) == 0;
}

Journal::Opened Journal::reopen(const std::string& path, std::string* text, std::string* error) {
  const Opened opened = open(path, 0, 0, nullptr, error);
  if (opened != Opened::ok) return opened;
  // Read through the locked descriptor: closing another one of the same
  // file would drop the lock.
  text->clear();
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read journal " + path + ": " + errno_text();
      return Opened::unusable;
    }
    if (n == 0) break;
    text->append(block, static_cast<size_t>(n));
    at += n;
  }
  return Opened::ok;
}

bool Journal::append(const std::string& line, std::string* error) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = calls_.write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n == 0 ? std::strerror(EIO) : errno_text();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  while (calls_.fsync(fd_) != 0) {
    if (errno == EINTR) continue;
    *error = errno_text();
    return false;
  }
  return true;
}

bool read_header(const std::string& text, const std::string& path, RunDescription& run,
                 std::string* error) {
  const size_t end = text.find('\n');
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
    if (end == std::string::npos) {
      state.torn = true;
      state.notes.push_back(where + " is no whole line, cut off while being written");
      break;
    }
    const json j = json::parse(text.substr(from, end - from), nullptr, false);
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
        if (n == j["numbers"].end()) continue;
        const std::optional<int64_t> pn = pn_of(*n);
        numbered = numbered && pn.has_value();
        if (pn) numbers[a] = *pn;
      }
    }
    if (k >= static_cast<int64_t>(plan.pagers.size()) || !numbered || numbers != plan.pagers[k]) {
      *error = where + ": pager " + std::to_string(k) + " is not what this run gives it";
      return false;
    }
    std::string& last = state.last[k];
    if (last != "verified") last = j["outcome"].get<std::string>();
  }
  return true;
}

}  // namespace k55
