// The history of every transfer that touched a pager, one JSON line each in
// history.jsonl beside the backups, so that the shop can tell months later
// what was put on which pager, when, and where its backup lies.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decode.h"
#include "files/json_text.h"

namespace k55 {

// One transfer as the history keeps it.
struct HistoryLine {
  std::string time{};                  // UTC, 2026-12-26T05:57:53Z; set by History::append
  std::string programme{};             // "k55eedi", "k55eedi 5001", "k55tool"
  std::string command{};               // "F1", "F2", "read", "write", "verify", "batch"
  std::string link{};                  // the link's description
  std::vector<PagerNumber> numbers{};  // the active addresses written, read or compared
  std::string outcome{};               // "verified", "failed", "read", "same", "different"
  std::string difference{};            // the first difference of a failed verification
  std::string reason{};                // why the transfer found nothing or stopped
  std::string backup{};                // the backup of what was read
  std::string journal{};               // a batch's journal
  std::optional<int64_t> pager{};      // a batch's pager, counted from 0
};

// The history beside a pager memory file at `memory_path` (the state folder).
std::string history_file(const std::string& memory_path);

// The line's JSON object.
Json history_json(const HistoryLine& line);
// nullopt unless `text` is one object with at least the time, programme,
// command and outcome.
std::optional<HistoryLine> parse_history_line(const std::string& text);

class History {
 public:
  explicit History(std::string path) : path_(std::move(path)) {}
  // Appends the line, stamped with `when`, and puts it on the disk. A history
  // that cannot be written never stops a transfer: the reason is kept.
  void append(HistoryLine line, std::time_t when);
  void append(HistoryLine line) { append(std::move(line), std::time(nullptr)); }
  // Why the history could not be written, the first time only: told once,
  // however many lines are lost after it.
  std::string take_problem();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string problem_;
  bool told_ = false;
};

// The longest line of the history read; a longer one is no transfer's line.
inline constexpr size_t kLongestHistoryLine = 1 << 20;

// Each line of the history file in turn, oldest first, read a block at a
// time so that memory does not grow with the file: given to `take` when it
// is a transfer's line. When `wanted` is given, a line it passes over
// unparsed (its text cannot match what is sought) is neither taken nor
// counted as damaged. `damaged` gets the numbers (from 1) of the other
// lines that are no transfer's line. A missing file is an empty history;
// false, with the reason, when it cannot be read.
bool each_history_line(const std::string& path, const std::function<bool(std::string_view)>& wanted,
                       const std::function<void(HistoryLine&&)>& take, std::vector<int>* damaged,
                       std::string* error);
// Every line of the history file, oldest first. `damaged` gets the numbers
// (from 1) of lines that are no transfer's line. A missing file is an empty
// history; nullopt, with the reason, when it cannot be read.
std::optional<std::vector<HistoryLine>> read_history(const std::string& path,
                                                     std::vector<int>* damaged, std::string* error);

}  // namespace k55
