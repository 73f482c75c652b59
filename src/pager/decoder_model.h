// The PCF5001's bit-serial interface, in two halves: a bridge that turns the
// levels of clock, write data, MHz enable and P16 into signals with their
// durations, and the decoder, which reacts to the signals frame by frame.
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

struct DecoderParams {
  int cells;  // per array
  int arrays;
  uint64_t mhz_min_ns;    // each MHz-enable pulse of a write frame
  uint64_t clock_min_ns;  // clock high, and clock low before a read-data pulse
  uint64_t short_min_ns;  // set-up, frame start, read turnaround, P16 pulse
};

// One count of slack: a virtual clock rounds both ends of a delay up.
inline constexpr DecoderParams kPcf5001{38, 3, counts_to_ns(kLongWait) - 1, 65'000, 41'000};

// -- bridge: line levels to signals ---------------------------------------

enum class DecoderSignal : uint8_t {
  frame_start,  // write data falling while the clock is high
  clock_rise,   // the decoder samples write data
  clock_fall,   // the decoder moves on to its next read-data bit
  mhz_fall,     // the end of an MHz-enable pulse
  reset_begin,  // P16 rising
  reset_end,    // P16 falling
};

struct DecoderEvent {
  DecoderSignal signal;
  bool write_data;  // level at the signal
  uint64_t t_ns;
  uint64_t held_ns;   // how long the line that changed held its previous level
  uint64_t setup_ns;  // clock_rise and mhz_fall only: since write data last changed
  bool data_enable;   // level at the signal
};

class DecoderBridge {
 public:
  DecoderBridge(bool clock, bool write_data, bool mhz, bool p16)
      : clock_(clock), write_data_(write_data), mhz_(mhz), p16_(p16) {}
  std::optional<DecoderEvent> clock_changed(bool level, uint64_t t_ns);
  std::optional<DecoderEvent> write_data_changed(bool level, uint64_t t_ns);
  std::optional<DecoderEvent> mhz_changed(bool level, uint64_t t_ns);
  std::optional<DecoderEvent> p16_changed(bool level, uint64_t t_ns);
  // Data enable makes no signal of its own; the signals carry its level.
  void data_enable_changed(bool level) { data_enable_ = level; }

 private:
  bool clock_, write_data_, mhz_, p16_;
  bool data_enable_ = false;
  uint64_t clock_since_ = 0, write_data_since_ = 0, mhz_since_ = 0, p16_since_ = 0;
};

// -- decoder: reacts to signals --------------------------------------------

class DecoderModel {
 public:
  struct Options {
    bool readonly = false;  // takes write frames, stores nothing
  };

  // arrays: array 1, 2 and 3 one after the other, one byte per cell.
  DecoderModel(const DecoderParams& params, std::span<uint8_t> arrays, PagerLog& log,
               Options options);

  void on(const DecoderEvent& event);
  // While it presents a cell: the cell's value (1 or 0).
  std::optional<bool> output() const;
  // Told with the array number after every programmed array.
  void on_stored(std::function<void(int)> stored) { stored_ = std::move(stored); }

 private:
  enum class Phase : uint8_t {
    unready,   // powered, never reset: ignores frames
    in_reset,  // P16 high
    idle,      // waits for a frame start
    frame,
  };

  void frame_start(const DecoderEvent& event);
  void rise(const DecoderEvent& event);
  void fall(const DecoderEvent& event);
  void mhz_pulse(const DecoderEvent& event);
  void check(bool ok, Violation violation, uint64_t t_ns);
  // The pulses of a frame after its start, counted from 1: direction, two
  // array-number bits, then (read) turnaround, 38 cells, three closing bits,
  // or (write) one bit, 38 cells, three closing bits.
  static constexpr int kHeaderPulses = 3;
  int first_cell_pulse() const { return kHeaderPulses + 2; }
  int last_cell_pulse() const { return first_cell_pulse() + params_.cells - 1; }
  int last_pulse() const { return last_cell_pulse() + 3; }
  std::span<uint8_t> array(int number) const;

  const DecoderParams params_;
  std::span<uint8_t> arrays_;
  PagerLog& log_;
  Options options_;
  std::function<void(int)> stored_;

  Phase phase_ = Phase::unready;
  bool start_pulse_ = false;  // this clock pulse carried a frame start
  int pulse_ = 0;
  bool read_ = false;
  int array_ = 0;
  int presenting_ = -1;            // the cell on read data, or none
  bool erased_ = false;            // the first MHz pulse of this write frame was whole
  std::vector<uint8_t> incoming_;  // the cells of the write frame so far
};

}  // namespace k55::pager
