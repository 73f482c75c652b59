// The journal of a production run: one JSON object a line. The first line
// describes the run (the configuration's bytes and how the pagers are
// numbered), so that the journal alone continues it; then each attempt at a
// pager has a "started" line, on the disk before the pager is touched, and a
// line with its outcome. The journal is a regular file, locked for the whole
// run, so that no second run writes into it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/json_lines.h"
#include "files/state_path.h"
#include "tool/batch_plan.h"
#include "tool/tool.h"

namespace k55 {

// What one attempt at a pager came to.
struct Attempt {
  std::string outcome = "failed";  // "started", "verified", "failed", "skipped", "interrupted"
  std::string difference;          // the first difference of a failed verification
  std::string reason;              // why nothing was written, or how far an interrupted write got
  std::string backup;              // what the pager held before
  bool cable_gone = false;         // the link can reach no pager any more (not in the journal)
};

// The line of pager k's attempt; the header line of a run.
std::string attempt_line(int64_t k, const Numbers& numbers, const Attempt& a);
std::string header_line(const RunDescription& run);

class Journal {
 public:
  enum class Opened { ok, in_use, unusable };

  explicit Journal(LineCalls calls = {}) : file_(calls) {}
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // A journal for a new run: a regular file, new, empty or holding only a
  // first line cut off, locked; *error says why not. A journal given by name
  // is no symbolic link, and is the user's and written by no one else.
  Opened create(const std::string& path, std::string* error);
  // The same as a new file `name` of the state folder's `runs`, its owner's alone.
  Opened create_in(const HeldFolder& runs, const std::string& name, std::string* error);
  // An existing journal to continue, locked, with its whole text; the
  // rules of a journal given by name hold.
  Opened reopen(const std::string& path, std::string* text, std::string* error);
  // One line, whole and synced to the disk, or false with the system's
  // reason ("No space left on device").
  bool append(const std::string& line, std::string* error);
  const std::string& path() const { return path_; }

 private:
  Opened open(const std::string& path, int flags, mode_t mode, const HeldFolder* in_state,
              std::string* error);
  Opened begin(Opened opened, std::string* error);

  JsonLines file_;
  std::string path_;
};

// What the journal of a run tells of each pager: verified, or still to do
// with the reason told to the operator.
struct RunState {
  std::map<int64_t, std::string> last;  // each pager's last outcome in the journal
  std::vector<std::string> notes;       // lines cut off, attempts with no outcome
};

// The description in a journal's first line; false, with the reason, when
// the text is not one of our journals.
bool read_header(const std::string& text, const std::string& path, RunDescription& run,
                 std::string* error);
// The outcomes of the pagers of `plan` in the journal's text; false, with
// the reason, for a line about a pager that is not what the plan gives it.
bool read_outcomes(const std::string& text, const std::string& path, const Plan& plan,
                   RunState& state, std::string* error);

}  // namespace k55
