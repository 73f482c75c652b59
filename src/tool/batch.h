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
#include "tool/journal.h"
#include "tool/signals.h"
#include "tool/tool.h"

namespace k55 {

struct BatchOptions {
  std::string config;  // may be left out with --resume
  std::optional<int64_t> count;
  // Pager k of the run gets every active address's number advanced by
  // k x step; 8 (unless given) keeps each number's frame.
  std::optional<int64_t> step;
  // The number of the first active address of pager 0; the other active
  // addresses keep their distance from it.
  std::optional<int64_t> first;
  std::string numbers;  // --numbers FILE: one line of numbers per pager
  std::string journal;
  bool resume = false;  // continue the run the journal holds
  // --auto: between pagers the power-detect line, not Enter, tells that the
  // pager done was taken off and the next put on.
  bool automatic = false;
  bool dry_run = false;  // the plan and its check only
  // The answers come from a terminal, which shows them; else a newline ends
  // each prompt.
  bool answers_shown = false;
};

// What a run reaches beyond its options: the meter of each transfer, the
// stop signals, the journal's calls.
struct BatchSeams {
  TransferMeter* meter = nullptr;
  Signals* signals = nullptr;
  JournalCalls journal;
};

// The options of `batch CONFIG --count N ...` (args without "batch");
// nullopt with the reason when they do not make a run.
std::optional<BatchOptions> parse_batch(const std::vector<std::string>& args, std::string* error);

// Runs the whole batch: checks every pager's numbers, journals the run (into
// the state folder's runs/ when no journal is given), then for each pager
// waits for Enter on `in` (q ends) or, with --auto, for the pager before to
// be taken off and this one put on, journals the attempt, keeps a backup of
// what the pager holds, writes and verifies it, and journals the outcome.
// 0 when every pager of the run is verified, 1 when the run was refused or
// ended with pagers not done, 2 for a file or link that cannot be used,
// 128 + N when signal N stopped it.
int batch_command(const BatchOptions& options, const Environment& env, std::istream& in, Streams io,
                  const BatchSeams& seams = {});

}  // namespace k55
