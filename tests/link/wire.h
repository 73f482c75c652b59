// A recording stand-in for the cable and the clock, and decoders that turn
// the recorded line changes back into bus events.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/cable.h"
#include "link/clock.h"
#include "link/link.h"

namespace k55::test {

struct Change {
  uint64_t t;  // timer counts
  Line line;
  bool level;
};

// Lines in memory. Every line set, every read and every delay goes into one
// log, as "scl=1" ("same" for a set to the level the line has), "sda?",
// "wait 49".
class Wire {
 public:
  Wire();
  Link link{cable_, clock_};
  // The level each line is driven at; they start low.
  LineLevels lines{};
  // Drives the lines named high and every other low, unlogged.
  void start_high(std::initializer_list<Line> high);
  bool level(Line line) const { return lines[static_cast<int>(line)]; }
  // What the next read of an input shows: sda the bus level, power and
  // read_data the pin level.
  std::function<bool(Line)> input = [](Line) { return false; };
  std::vector<std::string> log;
  std::vector<Change> changes;
  uint64_t now() const { return clock_.now_counts(); }
  // The log as one line, and then empty.
  std::string take();

 private:
  class LogClock : public VirtualClock {
   public:
    explicit LogClock(Wire& w) : w_(w) {}
    void delay(uint32_t counts) override;

   private:
    Wire& w_;
  };
  class FakeCable : public Cable {
   public:
    explicit FakeCable(Wire& w) : w_(w) {}
    void set(Line line, bool level) override;
    bool get(Line line) override;
    void flush() override { w_.log.push_back("flush"); }

   private:
    Wire& w_;
  };
  LogClock clock_{*this};
  FakeCable cable_{*this};
};

// Two-wire events from SCL and SDA: "S" (SDA falls while SCL high), "P" (SDA
// rises while SCL high), and each 9-bit group as its byte in hex and its
// ninth bit as SCL falls ("A0 1"). The wire has no chip: SDA is the
// master's alone. `times` gets the time of each S and P.
std::string decode_i2c(const std::vector<Change>& changes, std::vector<uint64_t>* times = nullptr);

// A PCF5001 frame: from write data falling while the clock is high, the bit
// on write data at each rising clock edge, and where the other lines moved.
struct Frame {
  std::string bits;
  std::vector<int> pulses_after;           // bits clocked before each MHz-enable pulse
  std::vector<uint64_t> pulse_lengths;     // counts
  std::vector<int> data_enable_low_after;  // bits clocked when data enable fell
  std::vector<int> data_enable_high_after;
};
std::vector<Frame> decode_frames(const std::vector<Change>& changes);

}  // namespace k55::test
