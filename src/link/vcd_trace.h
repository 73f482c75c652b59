// A trace of every cable line as a VCD file, for logic-analyzer software
// (PulseView, GTKWave): one single-bit wire per line, times in nanoseconds.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "link/cable.h"
#include "link/clock.h"
#include "link/port.h"

namespace k55 {

// One level per cable line, indexed as kCable.
using LineLevels = std::array<bool, kLineCount>;

// The lines as three register values show them: sda the bus level (status
// bit 6), read_data the pin level (status bit 7 inverted).
LineLevels levels_from_registers(uint8_t data, uint8_t status, uint8_t control);

class VcdTrace : public LineObserver {
 public:
  // nullptr, with the reason in *error, when the file cannot be written.
  static std::unique_ptr<VcdTrace> open(const std::string& path, const LineLevels& initial,
                                        std::string* error);
  ~VcdTrace() override;
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;

  // A change reported at an earlier time than the last one is written at the
  // last one: times never go backwards in the file.
  void line_changed(Line line, bool level, uint64_t t_ns) override;

 private:
  VcdTrace(std::FILE* file, std::string path, const LineLevels& initial);
  std::FILE* file_;
  std::string path_;
  LineLevels levels_;
  uint64_t last_ns_ = 0;
};

// The real port seen through a trace: the driven lines are reported as they
// are written, the inputs as the status is read.
class TracePort : public Port {
 public:
  // Reads the three registers for the levels the trace starts from.
  TracePort(Port& inner, const Clock& clock, LineObserver& observer);
  const LineLevels& levels() const { return levels_; }

  uint8_t read_data() override;
  void write_data(uint8_t value) override;
  uint8_t read_status() override;
  uint8_t read_control() override;
  void write_control(uint8_t value) override;

 private:
  void report(Reg reg, uint8_t value);
  Port& inner_;
  const Clock& clock_;
  LineObserver& observer_;
  uint8_t data_;  // last written: tells when SDA out moved
  LineLevels levels_;
};

}  // namespace k55
