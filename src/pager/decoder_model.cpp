/*
 * Models the decoder chip's side of its serial programming as a state machine driven by signal
 * edges. DecoderBridge turns line levels and their times into events that carry how long the old
 * level held and how long write data was steady; DecoderModel::on checks those times and moves
 * between phases. A frame is a start, a header giving the direction and the array number, then the
 * cells. Written cells wait in incoming_ and reach the array only after two mhz pulses, one behind
 * the header and one at the last cell.
 */
#include "pager/decoder_model.h"

namespace k55::pager {

// -- bridge ----------------------------------------------------------------

std::optional<DecoderEvent> DecoderBridge::clock_changed(bool level, uint64_t t_ns) {
  // A repeated level is no edge; letting it through would restart the hold time and make the next
  // event report too short a hold.
  if (level == clock_) return std::nullopt;
  const DecoderEvent event{level ? DecoderSignal::clock_rise : DecoderSignal::clock_fall,
                           write_data_,
                           t_ns,
                           t_ns - clock_since_,
                           t_ns - write_data_since_,
                           data_enable_};
  // Updated only after the event is built, which needs the old time: a rise at 1000 ns and a fall
  // at 5000 ns give the fall a held_ns of 4000.
  clock_ = level;
  clock_since_ = t_ns;
  return event;
}

std::optional<DecoderEvent> DecoderBridge::write_data_changed(bool level, uint64_t t_ns) {
  if (level == write_data_) return std::nullopt;
  const uint64_t held = t_ns - write_data_since_;
  write_data_ = level;
  write_data_since_ = t_ns;
  // The one change of write data that the clock being high makes a signal.
  if (level || !clock_) return std::nullopt;
  return DecoderEvent{DecoderSignal::frame_start, level, t_ns, held, 0, data_enable_};
}

std::optional<DecoderEvent> DecoderBridge::mhz_changed(bool level, uint64_t t_ns) {
  if (level == mhz_) return std::nullopt;
  const uint64_t held = t_ns - mhz_since_;
  mhz_ = level;
  mhz_since_ = t_ns;
  // Only the end of a pulse makes an event, so its held_ns is the length of the whole pulse.
  if (level) return std::nullopt;
  return DecoderEvent{DecoderSignal::mhz_fall,  write_data_, t_ns, held,
                      t_ns - write_data_since_, data_enable_};
}

// A high level begins the reset and a low one ends it, so reset_end carries the length of the
// reset as held_ns.
std::optional<DecoderEvent> DecoderBridge::p16_changed(bool level, uint64_t t_ns) {
  if (level == p16_) return std::nullopt;
  const uint64_t held = t_ns - p16_since_;
  p16_ = level;
  p16_since_ = t_ns;
  return DecoderEvent{level ? DecoderSignal::reset_begin : DecoderSignal::reset_end,
                      write_data_,
                      t_ns,
                      held,
                      0,
                      data_enable_};
}

// -- decoder ---------------------------------------------------------------

DecoderModel::DecoderModel(const DecoderParams& params, std::span<uint8_t> arrays, PagerLog& log,
                           Options options)
    : params_(params), arrays_(arrays), log_(log), options_(options), incoming_(params.cells) {}

// The arrays lie one behind the other and count from 1: with 38 cells each, array 2 is bytes 38 to
// 75. Number 0 would fall before the span, so it must not be passed.
std::span<uint8_t> DecoderModel::array(int number) const {
  return arrays_.subspan(static_cast<size_t>((number - 1) * params_.cells),
                         static_cast<size_t>(params_.cells));
}

// No value means that the chip is not driving the data line.
std::optional<bool> DecoderModel::output() const {
  if (presenting_ < 0) return std::nullopt;
  return array(array_)[static_cast<size_t>(presenting_)] == 1;
}

void DecoderModel::check(bool ok, Violation violation, uint64_t t_ns) {
  if (!ok) log_.violation(violation, t_ns);
}

void DecoderModel::on(const DecoderEvent& event) {
  switch (event.signal) {
    case DecoderSignal::reset_begin:
      log_.add(Event::reset, event.t_ns);
      // Whatever frame was running is dropped; its cells are lost, since mhz_pulse stores only in
      // Phase::frame.
      phase_ = Phase::in_reset;
      start_pulse_ = false;
      presenting_ = -1;
      return;
    case DecoderSignal::reset_end:
      check(event.held_ns >= params_.short_min_ns, Violation::short_p16, event.t_ns);
      // This also leads out of Phase::unready, in which frame_start turns frames away.
      phase_ = Phase::idle;
      return;
    case DecoderSignal::mhz_fall:
      check(event.held_ns >= params_.mhz_min_ns, Violation::short_mhz, event.t_ns);
      // The chip programs from its data pin, which must stay low through the pulse.
      check(!event.write_data && event.setup_ns >= event.held_ns, Violation::mhz_write_data,
            event.t_ns);
      if (phase_ != Phase::in_reset) mhz_pulse(event);
      return;
    default:
      break;
  }
  // Placed after the first switch so that a reset can end and mhz timing is still checked while in
  // reset; clock and start events count for nothing then.
  if (phase_ == Phase::in_reset) return;
  switch (event.signal) {
    case DecoderSignal::frame_start:
      return frame_start(event);
    case DecoderSignal::clock_rise:
      return rise(event);
    case DecoderSignal::clock_fall:
      return fall(event);
    default:
      return;
  }
}

// A start inside a running frame begins a new one. incoming_ needs no clearing, because a store
// requires the last cell pulse, by which time each cell has been overwritten.
void DecoderModel::frame_start(const DecoderEvent& event) {
  start_pulse_ = true;
  presenting_ = -1;
  if (phase_ == Phase::unready) {
    log_.add(Event::frame_ignored, event.t_ns, 0);
    return;
  }
  phase_ = Phase::frame;
  pulse_ = 0;
  array_ = 0;
  erased_ = false;
}

void DecoderModel::rise(const DecoderEvent& event) {
  // The rise belonging to the start pulse is not counted; pulse 1 is the first rise after that
  // pulse has fallen.
  if (phase_ != Phase::frame || start_pulse_) return;
  const int pulse = ++pulse_;
  const bool read_cell = read_ && pulse >= first_cell_pulse() && pulse <= last_cell_pulse();
  // The decoder needs the clock low that long to put the next cell out.
  check(event.held_ns >= (read_cell ? params_.clock_min_ns : params_.short_min_ns),
        Violation::clock_low, event.t_ns);
  check(event.setup_ns >= params_.short_min_ns, Violation::setup, event.t_ns);
  if (pulse == 1) read_ = event.write_data;
  // The array number comes high bit first: bits 1 and 0 give 0 * 2 + 1 = 1, then 1 * 2 + 0 = 2.
  if (pulse == 2 || pulse == 3) array_ = array_ * 2 + (event.write_data ? 1 : 0);
  if (pulse == kHeaderPulses) {
    // Number 0 names no array, so the frame ends here and its remaining pulses are ignored.
    if (array_ == 0) {
      log_.add(Event::frame_ignored, event.t_ns, 0);
      phase_ = Phase::idle;
      return;
    }
    log_.add(read_ ? Event::frame_read : Event::frame_write, event.t_ns, array_);
  }
  if (!read_ && pulse >= first_cell_pulse() && pulse <= last_cell_pulse())
    incoming_[static_cast<size_t>(pulse - first_cell_pulse())] = event.write_data ? 1 : 0;
}

void DecoderModel::fall(const DecoderEvent& event) {
  // The first fall after a start closes the start pulse and leaves pulse_ at 0.
  if (start_pulse_) {
    start_pulse_ = false;
    if (phase_ == Phase::frame)
      check(event.held_ns >= params_.short_min_ns, Violation::clock_high, event.t_ns);
    return;
  }
  if (phase_ != Phase::frame) return;
  // The read turnaround pulse is short; every pulse that carries a bit is not.
  const bool turnaround = read_ && pulse_ == kHeaderPulses + 1;
  check(event.held_ns >= (turnaround ? params_.short_min_ns : params_.clock_min_ns),
        Violation::clock_high, event.t_ns);
  // The chip drives the data line from this fall on: the port's write data
  // must be off it by then.
  if (turnaround) check(!event.data_enable, Violation::turnaround, event.t_ns);
  // The turnaround fall puts out cell 0 and the next fall cell 1, so a cell is on the line before
  // the rise that follows. The fall of the last cell pulse releases the line.
  if (read_ && pulse_ >= kHeaderPulses + 1 && pulse_ < last_cell_pulse())
    presenting_ = pulse_ - (kHeaderPulses + 1);
  else
    presenting_ = -1;
  if (pulse_ == last_pulse()) phase_ = Phase::idle;
}

void DecoderModel::mhz_pulse(const DecoderEvent& event) {
  const bool whole = event.held_ns >= params_.mhz_min_ns;
  const bool writing = phase_ == Phase::frame && !read_ && array_ != 0;
  // The erase is only remembered in erased_; the array keeps its old cells until the store. A
  // pulse that is too short clears the flag, and the store is then refused.
  if (writing && pulse_ == kHeaderPulses) {
    erased_ = whole;
    return;
  }
  if (!writing || pulse_ != last_cell_pulse()) {
    log_.add(Event::stray_mhz, event.t_ns);
    // A pulse at a wrong place cancels the erase, so a write already past its header can no longer
    // be stored.
    erased_ = false;
    return;
  }
  if (!erased_ || !whole) {
    log_.add(Event::store_refused, event.t_ns, array_);
    return;
  }
  // Used up by one store: a second pulse at the same place is refused.
  erased_ = false;
  // With readonly set, the frame runs its full course, but the array stays as it was, and neither
  // the log entry nor the stored_ call is made.
  if (options_.readonly) return;
  std::span<uint8_t> cells = array(array_);
  std::copy(incoming_.begin(), incoming_.end(), cells.begin());
  log_.add(Event::array_stored, event.t_ns, array_);
  if (stored_) stored_(array_);
}

}  // namespace k55::pager
