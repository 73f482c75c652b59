// The AT24C01 on its two-wire bus, in two halves: a bridge that turns the
// levels of SCL and SDA into bus conditions, and the chip, which reacts to
// the conditions and drives its own SDA output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "link/clock.h"
#include "link/lines.h"
#include "pager/pager_log.h"

namespace k55::pager {

struct EepromParams {
  uint16_t size;            // bytes; the word address wraps here
  uint8_t page;             // bytes of one page write; it rolls over inside its page
  uint8_t device_code;      // upper seven bits of the device address byte
  uint64_t write_cycle_ns;  // internal write after a stop
};

// The slowest write cycle that the master's 11931-count wait still serves, so
// that a master that passes here keeps that margin on a faster chip. One
// count of slack: a virtual clock rounds both ends of a delay up.
inline constexpr EepromParams kAt24c01{128, 8, 0x50, counts_to_ns(kLongWait) - 1};

// -- bridge: line levels to bus conditions -------------------------------

enum class BusCondition : uint8_t {
  start,       // SCL high, SDA falling
  stop,        // SCL high, SDA rising
  clock_rise,  // the chip samples SDA
  clock_fall,  // the chip may change its SDA
};

class TwoWireBridge {
 public:
  TwoWireBridge(bool scl, bool sda) : scl_(scl), sda_(sda) {}
  // sda is the bus level, the wired AND of the master's and the chip's.
  std::optional<BusCondition> scl_changed(bool scl);
  std::optional<BusCondition> sda_changed(bool sda);
  bool scl() const { return scl_; }
  bool sda() const { return sda_; }

 private:
  bool scl_;
  bool sda_;
};

// -- chip: reacts to bus conditions --------------------------------------

class EepromModel {
 public:
  struct Options {
    bool readonly = false;     // acknowledges a page write, stores nothing
    uint8_t flip_address = 0;  // with flip_mask: bits read back inverted there
    uint8_t flip_mask = 0;
  };

  EepromModel(const EepromParams& params, std::span<uint8_t> cells, PagerLog& log, Options options);

  // The reset line: the chip answers only while it is low.
  void set_enabled(bool enabled);
  // sda: the bus level at the condition.
  void on(BusCondition condition, bool sda, uint64_t t_ns);
  // Level the chip drives; 1 releases the line.
  bool sda_out() const { return sda_out_; }
  // Told after every write cycle that stored a page.
  void on_stored(std::function<void()> stored) { stored_ = std::move(stored); }

 private:
  enum class State : uint8_t {
    idle,            // waits for a start
    device_address,  // shifting in the address byte
    word_address,
    write_data,
    read_data,  // shifting a byte out
    wait_stop,  // not addressed, or the master ended the read: silent
  };

  void start(uint64_t t_ns);
  void stop(uint64_t t_ns);
  void rise(bool sda, uint64_t t_ns);
  void fall(uint64_t t_ns);
  // A received byte at the fall of its eighth clock: returns the acknowledge.
  bool received(uint8_t byte, uint64_t t_ns);
  void load_byte();
  bool busy(uint64_t t_ns) const { return t_ns < busy_until_ns_; }

  const EepromParams params_;
  std::span<uint8_t> cells_;
  PagerLog& log_;
  Options options_;
  std::function<void()> stored_;

  bool enabled_ = false;
  State state_ = State::idle;
  State next_ = State::idle;  // the state after the ninth clock
  bool ninth_ = false;        // in the acknowledge clock
  bool master_ack_ = false;
  int bit_ = 0;  // bits of the byte clocked so far
  uint8_t shift_ = 0;
  bool sda_out_ = true;
  uint8_t pointer_ = 0;
  uint64_t busy_until_ns_ = 0;

  // The page write being received, by place in its page; committed at its stop.
  std::vector<std::optional<uint8_t>> pending_;
  bool pending_any_ = false;
  uint8_t write_start_ = 0;
};

}  // namespace k55::pager
