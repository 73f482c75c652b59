/*
 * Keeps a bounded record of bus events and broken rules, and puts its entries into words. Both
 * ways of adding drop the oldest entry when the record is full. Violations are counted besides,
 * and dropping an entry does not lower that count. The text of an entry is built from the names of
 * its event and, where there is one, its violation.
 */
#include "pager/pager_log.h"

#include <cstdio>

namespace k55::pager {

std::string to_string(Event event) {
  switch (event) {
    case Event::start:
      return "start";
    case Event::stop:
      return "stop";
    case Event::address_write:
      return "address-write";
    case Event::address_read:
      return "address-read";
    case Event::address_other:
      return "address-other";
    case Event::word_address:
      return "word-address";
    case Event::ack:
      return "ack";
    case Event::nack:
      return "nack";
    case Event::data_write:
      return "data-write";
    case Event::data_read:
      return "data-read";
    case Event::busy:
      return "busy";
    case Event::page_stored:
      return "page-stored";
    case Event::reset:
      return "reset";
    case Event::frame_read:
      return "frame-read";
    case Event::frame_write:
      return "frame-write";
    case Event::frame_ignored:
      return "frame-ignored";
    case Event::array_stored:
      return "array-stored";
    case Event::store_refused:
      return "store-refused";
    case Event::stray_mhz:
      return "stray-mhz";
    case Event::violation:
      return "violation";
  }
  // Reached only by a value that matches no case; leaving out a default lets a compiler warn about
  // an event without a name.
  return "?";
}

std::string to_string(Violation violation) {
  switch (violation) {
    case Violation::none:
      return "none";
    case Violation::two_wire_spacing:
      return "two-wire-spacing";
    case Violation::write_cycle:
      return "write-cycle";
    case Violation::short_mhz:
      return "short-mhz";
    case Violation::clock_high:
      return "clock-high";
    case Violation::clock_low:
      return "clock-low";
    case Violation::setup:
      return "setup";
    case Violation::short_p16:
      return "short-p16";
    case Violation::mhz_write_data:
      return "mhz-write-data";
    case Violation::turnaround:
      return "turnaround";
  }
  return "?";
}

// Joins the name, the value in the form that suits the event, and the time: a data_write of 0x2a
// at 1500 becomes "data-write 0x2a @ 1500 ns".
std::string to_string(const LogEntry& entry) {
  std::string text = to_string(entry.event);
  // Holds one number at a time; the longest is a time of 20 digits, 27 bytes with its surrounding
  // text and the closing zero.
  char buf[48];
  switch (entry.event) {
    case Event::address_write:
    case Event::address_read:
    case Event::address_other:
    case Event::word_address:
    case Event::data_write:
    case Event::data_read:
    case Event::page_stored:
      std::snprintf(buf, sizeof buf, " 0x%02x", static_cast<unsigned>(entry.value));
      text += buf;
      break;
    case Event::frame_read:
    case Event::frame_write:
    case Event::frame_ignored:
    case Event::array_stored:
    case Event::store_refused:
      // For these events the value is an array number, written in decimal.
      text += " array " + std::to_string(entry.value);
      break;
    case Event::violation:
      // The value of a violation is just 0; what matters is which rule was broken.
      text += " " + to_string(entry.violation);
      break;
    default:
      break;
  }
  // The cast matches %llu on platforms where uint64_t is another type than unsigned long long.
  std::snprintf(buf, sizeof buf, " @ %llu ns", static_cast<unsigned long long>(entry.t_ns));
  return text + buf;
}

void PagerLog::add(Event event, uint64_t t_ns, int value) {
  // Making room before the push keeps the size from passing kMaxEntries; testing for equality is
  // enough because entries come one at a time.
  if (entries_.size() == kMaxEntries) entries_.pop_front();
  entries_.push_back({event, value, Violation::none, t_ns});
}

void PagerLog::violation(Violation violation, uint64_t t_ns) {
  ++violations_;
  if (entries_.size() == kMaxEntries) entries_.pop_front();
  entries_.push_back({Event::violation, 0, violation, t_ns});
}

// Copies the entries, oldest first, without their times, so that runs that differ only in timing
// give the same steps.
std::vector<Step> PagerLog::steps() const {
  std::vector<Step> steps;
  steps.reserve(entries_.size());
  for (const LogEntry& entry : entries_)
    steps.push_back({entry.event, entry.value, entry.violation});
  return steps;
}

}  // namespace k55::pager
