// A recording stand-in for the port and the clock, and decoders that turn
// the recorded line changes back into bus events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/cable.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/port.h"

namespace k55::test {

struct Change {
  uint64_t t;  // timer counts
  Line line;
  bool level;
};

// Registers in memory. Every line change and every delay goes into one log,
// as "scl=1", "wait 49", "status?".
class Wire {
 public:
  Wire();
  Link link{port_, clock_};
  uint8_t data = 0;
  uint8_t control = 0;
  // What the next status read shows.
  std::function<uint8_t()> status = [] { return uint8_t{0}; };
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
  class FakePort : public Port {
   public:
    explicit FakePort(Wire& w) : w_(w) {}
    uint8_t read_data() override { return w_.data; }
    void write_data(uint8_t value) override { w_.written(Reg::data, w_.data, value); }
    uint8_t read_status() override;
    uint8_t read_control() override { return w_.control; }
    void write_control(uint8_t value) override { w_.written(Reg::control, w_.control, value); }

   private:
    Wire& w_;
  };
  void written(Reg reg, uint8_t& reg_value, uint8_t value);
  LogClock clock_{*this};
  FakePort port_{*this};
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
