// The cable's lines: which register bit carries each, as data. The line
// operations and the trace both work from this one table.
#pragma once

#include <cstdint>
#include <span>

namespace k55 {

enum class Reg : uint8_t { data, status, control };

enum class Line : uint8_t {
  reset,        // serial-EEPROM reset, pin 2
  scl,          // serial-EEPROM clock, pin 3
  sda,          // serial-EEPROM data: out on pin 4, in on pin 10; the trace shows the bus level
  clock,        // PCF5001 clock, pin 5
  data_enable,  // PCF5001 data enable, pin 6
  write_data,   // PCF5001 write data, pin 7
  mhz_enable,   // PCF5001 MHz enable, pin 8
  p09,          // pin 9
  p16,          // pin 16
  power,        // power detect in, pin 12
  read_data,    // PCF5001 read data in, pin 11 (pin level)
};

inline constexpr int kLineCount = 11;

struct LineDef {
  Line line;
  const char* name;  // the trace's wire name
  Reg reg;
  uint8_t mask;
  int pin;
  bool inverted;    // the register bit reads 1 while the pin is low
  uint8_t in_mask;  // the status bit the line reads back on, 0 for none
};

inline constexpr LineDef kCable[kLineCount] = {
    {Line::reset, "reset", Reg::data, 0x01, 2, false, 0},
    {Line::scl, "scl", Reg::data, 0x02, 3, false, 0},
    {Line::sda, "sda", Reg::data, 0x04, 4, false, 0x40},
    {Line::clock, "clock", Reg::data, 0x08, 5, false, 0},
    {Line::data_enable, "data_enable", Reg::data, 0x10, 6, false, 0},
    {Line::write_data, "write_data", Reg::data, 0x20, 7, false, 0},
    {Line::mhz_enable, "mhz_enable", Reg::data, 0x40, 8, false, 0},
    {Line::p09, "p09", Reg::data, 0x80, 9, false, 0},
    {Line::p16, "p16", Reg::control, 0x04, 16, false, 0},
    {Line::power, "power", Reg::status, 0x20, 12, false, 0},
    {Line::read_data, "read_data", Reg::status, 0x80, 11, true, 0},
};

// The level each line the PC drives is left at when the port is let go, in
// both modes: release_pin and reset_5001 together.
struct RestLevel {
  Line line;
  bool level;
};

inline constexpr RestLevel kRestLevels[] = {
    {Line::reset, true},       {Line::scl, true},         {Line::sda, true},
    {Line::clock, false},      {Line::data_enable, true}, {Line::write_data, true},
    {Line::mhz_enable, false}, {Line::p09, true},         {Line::p16, false},
};

constexpr const LineDef& cable_line(Line line) {
  return kCable[static_cast<int>(line)];
}

// A line and a level: a step of setting several lines at once.
struct LineLevel {
  Line line;
  bool level;
};

// The seam a cable plugs into: its lines by their wire names. Only a backend
// knows how a line reaches the pager (a port register bit, a chip's line, a
// pin of a USB chip); nothing above it knows a register.
class Cable {
 public:
  virtual ~Cable() = default;
  // Drives one of the lines the PC drives (reset to p16).
  virtual void set(Line line, bool level) = 0;
  // The level of an input as the pager leaves it: sda the bus level, power
  // and read_data the pin level. A backend that queues sends what it holds
  // first, so the reading is of the lines as set.
  virtual bool get(Line line) = 0;
  // Several lines, in the order given; a backend that can changes them in one
  // step, the others one by one.
  virtual void set_lines(std::span<const LineLevel> levels) {
    for (const LineLevel& l : levels) set(l.line, l.level);
  }
  // Returns once every line set has reached the cable: a backend that queues
  // sends what it holds; the others have nothing to do.
  virtual void flush() {}
};

// Told of every change of a cable line, with its time.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void line_changed(Line line, bool level, uint64_t t_ns) = 0;
};

}  // namespace k55
