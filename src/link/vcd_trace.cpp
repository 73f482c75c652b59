#include "link/vcd_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <utility>

#include "files/durable.h"

namespace k55 {

namespace {

// One letter each: plain codes that no reader takes for a keyword or a time.
char wire_id(int index) {
  return static_cast<char>('a' + index);
}

// A line that reads back is learnt from its input: SDA out on the data
// register is not the bus level.
bool level_in(Line line, uint8_t value) {
  const LineDef& def = cable_line(line);
  if (def.in_mask != 0) return (value & def.in_mask) != 0;
  return ((value & def.mask) != 0) != def.inverted;
}

// The register a line's level is learnt from.
Reg source_of(Line line) {
  return cable_line(line).in_mask != 0 ? Reg::status : cable_line(line).reg;
}

}  // namespace

LineLevels levels_from_registers(uint8_t data, uint8_t status, uint8_t control) {
  const uint8_t values[] = {data, status, control};
  LineLevels levels{};
  for (const LineDef& def : kCable) {
    levels[static_cast<int>(def.line)] =
        level_in(def.line, values[static_cast<int>(source_of(def.line))]);
  }
  return levels;
}

// --- the file -------------------------------------------------------------

std::unique_ptr<VcdTrace> VcdTrace::open(const std::string& path, const LineLevels& initial,
                                         std::string* error) {
  // Never waits on a FIFO or a device: only a regular file takes a trace.
  std::string kind;
  const int fd = open_regular(path, O_WRONLY | O_CREAT, 0666, &kind);
  if (fd < 0) {
    *error = path + ": cannot write the trace (" +
             (kind.empty() ? std::strerror(errno) : kind + ", not a regular file") + ")";
    return nullptr;
  }
  std::FILE* file = ::ftruncate(fd, 0) == 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    *error = path + ": cannot write the trace (" + std::strerror(errno) + ")";
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<VcdTrace>(new VcdTrace(file, path, initial));
}

VcdTrace::VcdTrace(std::FILE* file, std::string path, const LineLevels& initial)
    : file_(file), path_(std::move(path)), levels_(initial) {
  // Line by line: a signal that ends the programme without closing the file
  // leaves it whole up to the last change.
  std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
  std::fputs("$version k55eedi $end\n$timescale 1 ns $end\n$scope module pager $end\n", file_);
  for (int i = 0; i < kLineCount; ++i) {
    std::fprintf(file_, "$var wire 1 %c %s $end\n", wire_id(i), kCable[i].name);
  }
  std::fputs("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n", file_);
  for (int i = 0; i < kLineCount; ++i) std::fprintf(file_, "%d%c\n", levels_[i], wire_id(i));
  std::fputs("$end\n", file_);
}

// By now the terminal is given back, so a trace that did not reach the disk
// can still be told.
VcdTrace::~VcdTrace() {
  const bool failed = std::ferror(file_) != 0;
  if (std::fclose(file_) != 0 || failed) {
    std::fprintf(stderr, "%s: %s: the trace is incomplete\n", program_invocation_short_name,
                 path_.c_str());
  }
}

void VcdTrace::line_changed(Line line, bool level, uint64_t t_ns) {
  const int i = static_cast<int>(line);
  if (levels_[i] == level) return;
  levels_[i] = level;
  if (t_ns > last_ns_) {
    last_ns_ = t_ns;
    std::fprintf(file_, "#%" PRIu64 "\n", last_ns_);
  }
  std::fprintf(file_, "%d%c\n", level, wire_id(i));
}

// --- the port decorator ---------------------------------------------------

TracePort::TracePort(Port& inner, const Clock& clock, LineObserver& observer)
    : inner_(inner),
      clock_(clock),
      observer_(observer),
      data_(inner.read_data()),
      levels_(levels_from_registers(data_, inner.read_status(), inner.read_control())) {}

void TracePort::report(Reg reg, uint8_t value) {
  const uint64_t t = clock_.now_ns();
  for (const LineDef& def : kCable) {
    if (source_of(def.line) != reg) continue;
    const bool level = level_in(def.line, value);
    bool& known = levels_[static_cast<int>(def.line)];
    if (known == level) continue;
    known = level;
    observer_.line_changed(def.line, level, t);
  }
}

uint8_t TracePort::read_data() {
  return inner_.read_data();
}

void TracePort::write_data(uint8_t value) {
  inner_.write_data(value);
  report(Reg::data, value);
  const bool sda_moved = ((data_ ^ value) & cable_line(Line::sda).mask) != 0;
  data_ = value;
  // The bus level follows SDA out unless the EEPROM holds it low: ask the status.
  if (sda_moved) read_status();
}

uint8_t TracePort::read_status() {
  const uint8_t value = inner_.read_status();
  report(Reg::status, value);
  return value;
}

uint8_t TracePort::read_control() {
  return inner_.read_control();
}

void TracePort::write_control(uint8_t value) {
  inner_.write_control(value);
  report(Reg::control, value);
}

}  // namespace k55
