// The FT232H's MPSSE engine as FTDI's AN_108 describes it, for the commands
// a cable of GPIO pins uses: set and read the low byte (AD0 to AD7) and the
// high byte (AC0 to AC7), the clock's divisor and its divide-by-5, clocking
// with no data (the waits), loopback, three-phase and adaptive clocking, and
// send immediate; any other command byte is answered 0xFA and the byte, as the
// chip answers a bad command. The engine runs in the device's own time: each
// command takes its time, a clock-only command exactly its clock bits, and
// the pins reach the pager's cable at the instant the command sets them.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "link/clock.h"
#include "link/gpio_wiring.h"
#include "standin/cable_side.h"

namespace k55::standin {

// The device's time: the clock the pager's timing is checked on. It never
// runs behind the real time it is told of, and runs ahead of it while the
// engine works through commands that the programme sent at once.
class DeviceTime : public Clock {
 public:
  // The engine's own clock: 60 MHz, 50/3 ns a tick.
  static constexpr uint64_t kTickHz = 60'000'000;
  void delay(uint32_t counts) override { ticks_ += (counts * kTickHz + kTimerHz - 1) / kTimerHz; }
  uint64_t now_ns() const override { return ticks_ * 50 / 3; }
  uint64_t ticks() const { return ticks_; }
  void advance(uint64_t ticks) { ticks_ += ticks; }
  // Catches up with the real time `ns`, when behind it.
  void catch_up(uint64_t ns) {
    const uint64_t t = ns * 3 / 50;
    if (t > ticks_) ticks_ = t;
  }

 private:
  uint64_t ticks_ = 0;
};

// A byte the engine answered, with the instant it was ready to go.
struct ReplyByte {
  uint8_t value;
  uint64_t ns;
  bool immediate;  // a send immediate follows it: it goes without waiting for more
};

class MpsseEngine {
 public:
  static constexpr int kPins = 16;  // AD0 to AD7, then AC0 to AC7
  // What each command byte costs the engine, beyond a clock-only command's bits.
  static constexpr uint64_t kByteTicks = 1;
  static constexpr uint8_t kBadCommand = 0xFA;

  // `wiring` gives each wire's pin as 0 to 15 (AD0 to AC7).
  MpsseEngine(CableSide& cable, DeviceTime& time, const GpioWiring& wiring);

  // The engine is started (the bit mode MPSSE) or stopped (any other): a
  // start finds every pin an input, as the chip's reset leaves them.
  void enable(bool on);
  bool enabled() const { return enabled_; }
  // Runs the bytes of a bulk OUT; a command cut off at the end waits for the
  // rest. After `stop_after` pin changes reach the cable (0: never) the engine
  // runs nothing more: the board was pulled out.
  void run(const uint8_t* bytes, size_t len);
  void stop_after(uint64_t changes) { stop_after_ = changes; }
  bool stopped() const { return stopped_; }
  // The answers not sent yet, oldest first.
  std::deque<ReplyByte>& replies() { return replies_; }
  void purge_replies() { replies_.clear(); }
  void purge_commands() { pending_.clear(); }

  // The level the chip puts on a wire's pin: its drive, else the cable's pull
  // to the rest level of the wire (an input pin, or sda released).
  bool pin(int index) const;
  // The level the PC's side puts on a cable pin (DB-25 numbering).
  bool driven(int cable_pin) const;
  uint64_t pin_changes() const { return changes_; }
  // The clock's period in engine ticks, as the divisor and divide-by-5 set it.
  uint64_t bit_ticks() const;

 private:
  // The bytes a command takes, its own included; 0 for a bad command.
  static size_t length(uint8_t command);
  void execute(const uint8_t* command);
  void set_byte(int first, uint8_t value, uint8_t direction);
  uint8_t read_byte(int first);
  void answer(uint8_t value);
  void update(int index);

  CableSide& cable_;
  DeviceTime& time_;
  std::vector<int> wire_of_;  // the wire each pin carries, -1 for none
  bool enabled_ = false;
  uint8_t value_[2] = {0, 0};
  uint8_t direction_[2] = {0, 0};  // 1: output
  std::vector<bool> shown_;        // the level last put on each pin's cable wire
  uint16_t divisor_ = 0;
  bool divide_by_5_ = true;  // as the chip starts
  std::vector<uint8_t> pending_;
  std::deque<ReplyByte> replies_;
  uint64_t changes_ = 0;
  uint64_t stop_after_ = 0;
  bool stopped_ = false;
};

}  // namespace k55::standin
