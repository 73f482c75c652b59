// What a stop signal does: at once when nothing holds it, else the first
// waits for the command's end and the second asks the transfer to stop.
#include "transfer/stop_signals.h"

#include <gtest/gtest.h>

namespace k55 {
namespace {

TEST(StopSignals, OnlyAHoldKeepsASignalFromEndingTheProgrammeAtOnce) {
  StopSignals free;
  EXPECT_TRUE(note_signal(free, SIGTERM));

  StopSignals signals;
  {
    const HeldSignals command(&signals);
    {
      const HeldSignals transfer(&signals);  // a transfer inside the command
    }
    EXPECT_FALSE(note_signal(signals, SIGHUP));
    EXPECT_TRUE(signal_taken(signals));
    EXPECT_EQ(signals.stop.asked, 0);
    EXPECT_FALSE(note_signal(signals, SIGINT));
    EXPECT_EQ(signals.stop.asked, 1);
  }
  // The first names the status, and once the command is over a signal ends it.
  EXPECT_EQ(signal_status(signals), 128 + SIGHUP);
  EXPECT_TRUE(note_signal(signals, SIGINT));
  const HeldSignals none(nullptr);
}

}  // namespace
}  // namespace k55
