// A production run: one saved configuration written to many pagers in a row,
// each with pager numbers of its own, every pager verified and recorded in a
// journal that lets a run cut off be resumed.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "app/link_setup.h"
#include "link/link.h"
#include "tool/tool.h"

namespace k55 {

struct BatchOptions {
  std::string config;
  int64_t count = 0;
  // Pager k of the run gets every active address's number advanced by
  // k x step; 8 keeps each number's frame.
  int64_t step = 8;
  // The number of the first active address of pager 0; the other active
  // addresses keep their distance from it.
  std::optional<int64_t> first;
  std::string journal;
  bool resume = false;  // continue the run the journal holds
  // --auto: between pagers the power-detect line, not Enter, tells that the
  // pager done was taken off and the next put on.
  bool automatic = false;
  // The answers come from a terminal, which shows them; else a newline ends
  // each prompt.
  bool answers_shown = false;
  bool json = false;  // the summary as one JSON object
};

// The options of `batch CONFIG --count N ...` (args without "batch");
// nullopt with the reason when they do not make a run.
std::optional<BatchOptions> parse_batch(const std::vector<std::string>& args, std::string* error);

// Runs the whole batch: checks every pager's numbers, then for each pager
// waits for Enter on `in` (q ends) or, with --auto, for the pager before to
// be taken off and this one put on, keeps a backup of what the pager holds,
// writes and verifies it. 0 when every pager of the run verified, 1 when the
// run was refused or ended with pagers not done, 2 for a file or link that
// cannot be used.
int batch_command(const BatchOptions& options, const Environment& env, std::istream& in,
                  TransferMeter* meter, Streams io);

}  // namespace k55
