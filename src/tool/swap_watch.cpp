/*
 * Guides the operator through swapping pagers by polling the power line: waits for the old one to
 * go, then for the new one to stay, and gives up on a stop signal or a port error.
 */
#include "tool/swap_watch.h"

#include "link/lines.h"

namespace k55 {

Watch watch_for_pager(Link& link, std::optional<int64_t> off, int64_t k, const std::string& told,
                      const StopSignals& signals, Streams io) {
  try {
    if (off) {
      io.err << "Take pager " << *off << " off the cable.\n" << std::flush;
      while (power_detect(link) == 1) {
        if (signal_taken(signals)) return Watch::stopped;
        link.clock.delay(kPollCounts);
      }
    }
    if (off || power_detect(link) == 0)
      io.err << "Put pager " << k << " on the cable " << told << ".\n" << std::flush;
    // A poll without power starts the count again, so kSettlePolls detections in a row are needed.
    for (int steady = 0; steady < kSettlePolls;) {
      if (signal_taken(signals)) return Watch::stopped;
      link.clock.delay(kPollCounts);
      steady = power_detect(link) == 1 ? steady + 1 : 0;
    }
  } catch (const PortError& e) {
    io.err << "k55tool: " << e.what() << "\n";
    return Watch::failed;
  }
  io.err << "On the cable: pager " << k << " " << told << "\n";
  return Watch::ready;
}

}  // namespace k55
