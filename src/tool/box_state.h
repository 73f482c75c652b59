// The state of a box of pagers, as its run's journal tells it: which pagers
// are verified, which were skipped and which are left. The run's closing
// line counts the whole box with it, and `batch --status JOURNAL` shows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tool/tool.h"

namespace k55 {

// Each pager's last outcome ("verified", "skipped", "failed", ...), by its
// index from 0; a pager never tried has none.
using LastOutcomes = std::map<int64_t, std::string>;

struct BoxCount {
  int64_t verified = 0;
  int64_t skipped = 0;
  int64_t left = 0;  // neither: never tried, failed, interrupted, started with no outcome
};

BoxCount count_box(int64_t count, const LastOutcomes& last);

// The pagers (indexes from 0) as the operator counts them: "1-12, 14, 16-20".
std::string pager_ranges(const std::vector<int64_t>& pagers);

// batch --status JOURNAL: the run and its box's state, read without taking
// the journal's lock, so that it shows a run under way too. 0 when every
// pager is verified, 1 when some are not (or the file is no run's journal),
// 2 when the journal cannot be read.
int box_status_command(const std::string& journal, Streams io);

}  // namespace k55
