// What the virtual pager's chips saw on the cable, as named events, and the
// timing faults of the master that drove it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace k55::pager {

enum class Event : uint8_t {
  // Serial EEPROM, as a two-wire decoder names them.
  start,
  stop,
  address_write,  // value: the address byte
  address_read,
  address_other,  // another device's address: not answered
  word_address,   // value: the word address byte
  ack,
  nack,
  data_write,   // value: the byte
  data_read,    // value: the byte
  busy,         // a start inside the write cycle: not answered
  page_stored,  // value: the first word address of the write
  // PCF5001.
  reset,
  frame_read,     // value: array number
  frame_write,    // value: array number
  frame_ignored,  // value: array number (0 when the wire carried 0 0)
  array_stored,   // value: array number
  store_refused,  // value: array number; a short or misplaced MHz pulse
  stray_mhz,      // an MHz-enable pulse outside the two places of a write frame
  // Either chip.
  violation,
};

enum class Violation : uint8_t {
  none,
  two_wire_spacing,  // SCL or SDA changed sooner than 41 us after the last change
  write_cycle,       // a transaction started inside the EEPROM's write cycle
  short_mhz,         // MHz enable high for less than 11931 counts
  clock_high,        // PCF5001 clock high too short
  clock_low,         // PCF5001 clock low too short
  setup,             // write data changed less than 41 us before a clock rise
  short_p16,         // P16 reset pulse shorter than 41 us
  mhz_write_data,    // write data not held low through an MHz-enable pulse
  turnaround,        // data enable still high as the read turnaround's clock fell
};

struct LogEntry {
  Event event;
  int value = 0;
  Violation violation = Violation::none;
  uint64_t t_ns = 0;
};

// One event as a test compares it: the kind and its value, no time.
struct Step {
  Event event;
  int value = 0;
  Violation violation = Violation::none;
  bool operator==(const Step&) const = default;
};

std::string to_string(Event event);
std::string to_string(Violation violation);
// "data-write 0x3f @ 1234567 ns", for reading a log.
std::string to_string(const LogEntry& entry);

class PagerLog {
 public:
  void add(Event event, uint64_t t_ns, int value = 0);
  void violation(Violation violation, uint64_t t_ns);
  uint32_t violations() const { return violations_; }
  const std::deque<LogEntry>& entries() const { return entries_; }
  std::vector<Step> steps() const;
  void clear() { entries_.clear(); }

 private:
  // A long session keeps only the newest entries; the count stays whole.
  static constexpr size_t kMaxEntries = 1u << 16;
  std::deque<LogEntry> entries_;
  uint32_t violations_ = 0;
};

}  // namespace k55::pager
