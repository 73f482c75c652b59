// batch --auto: the power-detect line tells that the pager done was taken
// off the cable and the next one put on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/clock.h"
#include "link/link.h"
#include "tool/tool.h"
#include "transfer/stop_signals.h"

namespace k55 {

// The line is polled this often, and a pager is written to only once power
// has read present at every poll for kSettlePolls polls in a row, so that a
// pager still being pushed into its contacts is left alone.
inline constexpr uint32_t kPollCounts = kTimerHz / 100;  // 10 ms
inline constexpr int kSettlePolls = 10;

enum class Watch { ready, stopped, failed };

// Waits until the pager `off` (when given) is taken off the cable, then
// until pager k (`told` names its place and numbers) is on it with its power
// steady. A signal stops the wait; a failing port is told.
Watch watch_for_pager(Link& link, std::optional<int64_t> off, int64_t k, const std::string& told,
                      const StopSignals& signals, Streams io);

}  // namespace k55
