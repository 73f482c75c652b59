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

}  // namespace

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
    std::fprintf(file_, "$var wire 1 %c %s $end\n", wire_id(i), kLines[i].name);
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

// --- the cable decorator --------------------------------------------------

TraceCable::TraceCable(Cable& inner, const Clock& clock, LineObserver& observer)
    : inner_(inner), clock_(clock), observer_(observer), levels_(levels_of(inner)) {}

void TraceCable::report(Line line, bool level) {
  bool& known = levels_[static_cast<int>(line)];
  if (known == level) return;
  known = level;
  observer_.line_changed(line, level, clock_.now_ns());
}

void TraceCable::set(Line line, bool level) {
  inner_.set(line, level);
  report(line, level);
}

void TraceCable::set_lines(std::span<const LineLevel> levels) {
  inner_.set_lines(levels);
  for (const LineLevel& l : levels) report(l.line, l.level);
}

bool TraceCable::get(Line line) {
  const bool level = inner_.get(line);
  report(line, level);
  return level;
}

}  // namespace k55
