// The seam a cable plugs into: the pager's lines by their wire names. Only a
// backend knows how a line reaches the pager (a port register bit, a chip's
// line, a pin of a USB chip); nothing above it knows a register.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace k55 {

enum class Line : uint8_t {
  reset,        // serial-EEPROM reset
  scl,          // serial-EEPROM clock
  sda,          // serial-EEPROM data, driven and read back; the trace shows the bus level
  clock,        // PCF5001 clock
  data_enable,  // PCF5001 data enable
  write_data,   // PCF5001 write data
  mhz_enable,   // PCF5001 MHz enable
  p09,
  p16,
  power,      // power detect, in
  read_data,  // PCF5001 read data, in (the pin's level)
};

inline constexpr int kLineCount = 11;

struct LineDef {
  Line line;
  const char* name;  // the wire's name, as the trace and K55EEDI_GPIO give it
  int pin;           // the parallel-port pin it is on; SDA is read back on pin 10
  bool driven;       // by the PC; else an input
};

inline constexpr LineDef kLines[kLineCount] = {
    {Line::reset, "reset", 2, true},
    {Line::scl, "scl", 3, true},
    {Line::sda, "sda", 4, true},
    {Line::clock, "clock", 5, true},
    {Line::data_enable, "data_enable", 6, true},
    {Line::write_data, "write_data", 7, true},
    {Line::mhz_enable, "mhz_enable", 8, true},
    {Line::p09, "p09", 9, true},
    {Line::p16, "p16", 16, true},
    {Line::power, "power", 12, false},
    {Line::read_data, "read_data", 11, false},
};

// Where SDA is read back: the bus level, whoever pulls it low.
inline constexpr int kSdaInPin = 10;

constexpr const LineDef& line_def(Line line) {
  return kLines[static_cast<int>(line)];
}

// A line and a level: a step of setting several lines at once.
struct LineLevel {
  Line line;
  bool level;
};

// The level each line the PC drives is left at when the cable is let go, in
// both modes: release_pin and reset_5001 together.
inline constexpr LineLevel kRestLevels[] = {
    {Line::reset, true},       {Line::scl, true},         {Line::sda, true},
    {Line::clock, false},      {Line::data_enable, true}, {Line::write_data, true},
    {Line::mhz_enable, false}, {Line::p09, true},         {Line::p16, false},
};

constexpr bool rest_level(Line line) {
  for (const LineLevel& r : kRestLevels) {
    if (r.line == line) return r.level;
  }
  return false;
}

// What a backend that cannot reach its cable throws: the failure reaches the
// caller instead of being ignored.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a backend throws once its cable is gone for good (a USB board pulled
// out): no later call of this link can reach the pager.
class CableGone : public PortError {
 public:
  using PortError::PortError;
};

class Cable {
 public:
  virtual ~Cable() = default;
  // Drives one of the lines the PC drives (reset to p16).
  virtual void set(Line line, bool level) = 0;
  // A line the PC drives: the level it is driven at. An input as the pager
  // leaves it: sda the bus level, power and read_data the pin level. A
  // backend that queues sends what it holds first, so the reading is of the
  // lines as set.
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

// One level per line, indexed as kLines.
using LineLevels = std::array<bool, kLineCount>;

// Every line as the cable shows it now.
inline LineLevels levels_of(Cable& cable) {
  LineLevels levels{};
  for (const LineDef& def : kLines) levels[static_cast<int>(def.line)] = cable.get(def.line);
  return levels;
}

// Told of every change of a cable line, with its time.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void line_changed(Line line, bool level, uint64_t t_ns) = 0;
};

}  // namespace k55
