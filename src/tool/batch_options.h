// The options of a production run, and the run they describe: a new one,
// or what they would change of the run a journal holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/batch_plan.h"
#include "tool/commands.h"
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
  bool json = false;  // the summary as one JSON object
};

// The options of `batch CONFIG --count N ...`, read against batch's row;
// nullopt with the reason when together they do not make a run.
std::optional<BatchOptions> batch_options(const Parsed& args, std::string* error);

// The run that new options describe: the configuration loaded, the pagers
// counted or listed. 0, or the exit status with the reason told on io.err.
int describe_new_run(const BatchOptions& o, RunDescription& run, Streams io);
// What the options given with --resume say otherwise than the journal's
// `run`, one text each ("--step 64 (the run's is 32)"); 0, or the exit
// status of a configuration that cannot be read.
int resume_differences(const BatchOptions& o, const RunDescription& run,
                       std::vector<std::string>& found, Streams io);
// How a stepped run is numbered: "--step 32 --first 2004000".
std::string stepped_text(const RunDescription& run);

}  // namespace k55
