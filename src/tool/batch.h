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
#include "tool/batch_options.h"
#include "tool/journal.h"
#include "tool/tool.h"
#include "transfer/stop_signals.h"

namespace k55 {

// What a run reaches beyond its options: the meter of each transfer, the
// stop signals, the journal's calls.
struct BatchSeams {
  TransferMeter* meter = nullptr;
  StopSignals* signals = nullptr;
  LineCalls journal;
};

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
