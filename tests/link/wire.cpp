/*
 * Logs what the code under test does to the lines and the clock, so that a whole sequence can be
 * compared as one string. Real changes of level also go into a second list, stamped with the
 * virtual time, and the two decoders work from that list alone. They assume idle levels at the
 * start: SCL, SDA and write data high, clock low.
 */
#include "wire.h"

#include <cstdio>

namespace k55::test {

Wire::Wire() = default;

std::string Wire::take() {
  std::string text;
  for (const std::string& e : log) text += (text.empty() ? "" : " ") + e;
  log.clear();
  return text;
}

void Wire::LogClock::delay(uint32_t counts) {
  w_.log.push_back("wait " + std::to_string(counts));
  VirtualClock::delay(counts);
}

void Wire::start_high(std::initializer_list<Line> high) {
  lines = {};
  for (const Line line : high) lines[static_cast<int>(line)] = true;
}

void Wire::FakeCable::set(Line line, bool level) {
  bool& held = w_.lines[static_cast<int>(line)];
  // A set to the level already held is logged but is no entry in changes, so the decoders see
  // edges only.
  if (held == level) {
    w_.log.push_back("same");
    return;
  }
  held = level;
  w_.log.push_back(std::string(line_def(line).name) + "=" + (level ? "1" : "0"));
  w_.changes.push_back({w_.now(), line, level});
}

bool Wire::FakeCable::get(Line line) {
  // Reading back a driven line leaves no trace in the log. SDA is the exception, since a chip can
  // pull it low.
  if (line_def(line).driven && line != Line::sda) return w_.level(line);
  w_.log.push_back(std::string(line_def(line).name) + "?");
  return w_.input(line);
}

std::string decode_i2c(const std::vector<Change>& changes, std::vector<uint64_t>* times) {
  bool scl = true, sda = true;
  bool ninth = false;  // SCL high in the acknowledge clock
  std::string out;
  int bits = 0;
  unsigned byte = 0;
  auto put = [&](const std::string& token, uint64_t t) {
    out += (out.empty() ? "" : " ") + token;
    if (times != nullptr && (token == "S" || token == "P")) times->push_back(t);
  };
  for (const Change& c : changes) {
    if (c.line == Line::sda) {
      // In the ninth clock the master releases SDA to sample; with no chip
      // on this wire that is no stop.
      if (scl && !ninth && c.level != sda) {
        put(c.level ? "P" : "S", c.t);
        // The SCL rise that leads up to a stop or a repeated start was counted as a data bit; this
        // drops it.
        bits = 0;
        byte = 0;
      }
      sda = c.level;
    } else if (c.line == Line::scl && c.level != scl) {
      // Bits shift in from the top: after rises with SDA at 1, 0, 1, 0 byte is 0x0A, and four more
      // zeros make it 0xA0. The ninth rise leaves byte alone.
      if (c.level && bits < 8) {
        byte = byte << 1 | (sda ? 1u : 0u);
        ++bits;
      } else if (c.level) {
        ninth = true;
      } else if (ninth) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X %d", byte, sda ? 1 : 0);
        put(hex, c.t);
        ninth = false;
        bits = 0;
        byte = 0;
      }
      scl = c.level;
    }
  }
  return out;
}

std::vector<Frame> decode_frames(const std::vector<Change>& changes) {
  std::vector<Frame> frames;
  bool clock = false, write_data = true;
  uint64_t pulse_start = 0;
  for (const Change& c : changes) {
    Frame* f = frames.empty() ? nullptr : &frames.back();
    const int n = f ? static_cast<int>(f->bits.size()) : 0;
    switch (c.line) {
      case Line::clock:
        // The bit is the level held at the rising edge; edges before the first frame are dropped.
        if (c.level && !clock && f) f->bits += write_data ? '1' : '0';
        clock = c.level;
        break;
      case Line::write_data:
        if (clock && write_data && !c.level) frames.emplace_back();
        write_data = c.level;
        break;
      case Line::mhz_enable:
        if (!f) break;
        if (c.level) {
          f->pulses_after.push_back(n);
          pulse_start = c.t;
        } else {
          f->pulse_lengths.push_back(c.t - pulse_start);
        }
        break;
      case Line::data_enable:
        if (f) (c.level ? f->data_enable_high_after : f->data_enable_low_after).push_back(n);
        break;
      default:
        break;
    }
  }
  return frames;
}

}  // namespace k55::test
