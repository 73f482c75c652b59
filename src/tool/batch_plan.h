// The plan of a production run: which numbers each pager of the run gets,
// from a step or from a list, and the check of the whole run before anything
// is written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/images.h"
#include "model/layout.h"
#include "model/record.h"
#include "model/settings.h"
#include "tool/numbers_list.h"
#include "tool/tool.h"

namespace k55 {

inline constexpr int64_t kMaxPagers = 100000;
inline constexpr int64_t kLargestNumber = 9999999;  // seven digits
inline constexpr int64_t kFrames = 8;               // a number's frame is its lowest 3 bits
// The longest numbers list read: room for kMaxPagers lines of a spreadsheet's
// columns.
inline constexpr size_t kMostListBytes = 16 << 20;

// The numbers of one pager's active addresses: address (0 to 3) to number.
using Numbers = std::map<int, int64_t>;

// What a run is, as its journal's first line keeps it: the configuration
// and how its pagers are numbered.
struct RunDescription {
  std::string config;  // the file's name as given
  ConfigBytes bytes{};
  int64_t count = 0;
  // A stepped run: pager k's numbers are pager 0's advanced by k x step
  // (0: the plan takes the smallest_step); `first` (when given) is the
  // number of pager 0's first active address.
  int64_t step = 0;
  std::optional<int64_t> first;
  // A run from a list (--numbers FILE): line k holds the numbers of pager k's
  // active addresses, in the order of the addresses.
  std::string list_file;
  std::vector<std::vector<int64_t>> list;
  // The file's line of each pager's numbers, while the list is at hand (a
  // journal keeps the numbers only).
  std::vector<int> list_lines;
  bool listed() const { return !list_file.empty(); }
};

struct Plan {
  RunDescription run;  // with `first` set for a stepped run
  Images img;          // the configuration, on the read side
  Record rec;
  std::vector<Numbers> pagers;
};

// The configuration's bytes into `run`; false, told on io.err, when the file
// cannot be read.
bool load_run_config(const std::string& path, RunDescription& run, Streams io);
// The text of the numbers list at `path`: a regular file of at most
// kMostListBytes, so that neither a device nor a FIFO is read or waited on.
// False, with the reason in *error.
bool read_numbers_text(const std::string& path, std::string* text, std::string* error);
// The numbers list at `path` (its text as parse_numbers_list takes it). 0;
// else the exit status with the reason in *error, naming every line at fault.
int read_numbers_list(const std::string& path, NumbersList& list, std::string* error);

// The plan of `run`, every pager numbered, checked: the configuration
// passes its check and encodes for every pager, with no number given twice.
// 0; else the exit status, with the refusal in *refused ("pager 1: ...") or
// a trouble told on io.err.
int make_plan(const RunDescription& run, Plan& plan, std::string* refused, Streams io);
// The smallest step, in whole frames, that gives each of `count` pagers
// numbered from `numbers0` numbers of its own.
int64_t smallest_step(const Numbers& numbers0, int64_t count);
// The write side of pager k; empty, or the encoder's refusal naming the
// address and its number.
std::string encode_pager(const Plan& plan, int64_t k, Images& img);

// "2004000"
std::string pn_text(int64_t number);
// "2004000 2004008 ..."
std::string numbers_line(const Numbers& numbers);

}  // namespace k55
