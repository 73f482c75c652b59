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

namespace k55 {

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

// A real cable seen through a trace: each line is reported as it is set
// and as it is read (the bus level of sda once read).
class TraceCable : public Cable {
 public:
  // Reads every line for the levels the trace starts from.
  TraceCable(Cable& inner, const Clock& clock, LineObserver& observer);
  const LineLevels& levels() const { return levels_; }

  void set(Line line, bool level) override;
  bool get(Line line) override;
  void set_lines(std::span<const LineLevel> levels) override;
  void flush() override { inner_.flush(); }

 private:
  void report(Line line, bool level);
  Cable& inner_;
  const Clock& clock_;
  LineObserver& observer_;
  LineLevels levels_;
};

}  // namespace k55
