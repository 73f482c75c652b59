// The virtual pager: the pager side of the cable, seen only through its
// lines, as real chips would see them. Not part of the programme.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/cable.h"
#include "link/clock.h"
#include "model/layout.h"
#include "pager/pager_log.h"

namespace k55::pager {

// The pager's memories in the configuration-file layout: EEPROM, arrays 1 to 3.
using Memory = std::array<uint8_t, kConfigBytes>;

// A fresh pager: exactly what a save would write right after start.
Memory as_shipped();

struct Faults {
  bool nopower = false;          // power detect reads 0; neither chip answers
  bool noeeprom = false;         // nothing answers: SDA reads 1
  bool eeprom_readonly = false;  // acknowledges, stores nothing
  bool no5001 = false;           // read data idles low (every cell reads 1); stores nothing
  bool readonly5001 = false;     // "5001-readonly": takes write frames, stores nothing
  bool flip = false;             // bit 0 of EEPROM byte 0x10 reads back inverted
  bool unseated = false;         // not on the cable yet: put on as in swap_in, after the gap
  // Parses the comma-separated names; nullopt (with a message) for an unknown one.
  static std::optional<Faults> parse(std::string_view text, std::string* error);
};

// The lines the PC drives start low. The EEPROM answers while the reset line
// is low; the decoder takes frames once a P16 pulse (the one of reset_5001)
// has reset it.
class VirtualPager : public Cable {
 public:
  VirtualPager(const Clock& clock, const Memory& memory, Faults faults = {});
  ~VirtualPager() override;

  // A set of a line other than p16 reaches the chips even when it changes
  // nothing, as a port write of the same value does.
  void set(Line line, bool level) override;
  bool get(Line line) override;
  // The lines other than p16 change together, in one step, then p16.
  void set_lines(std::span<const LineLevel> levels) override;

  // The operator puts this pager on the cable in place of the one before. A
  // programme that drives a line within kSwapHoldNs finds it seated (it was
  // swapped before the programme was told); one that only watches the lines
  // that long sees the pager lifted: the cable is empty for kSwapGapNs (power
  // detect reads 0, neither chip answers), then the contacts bounce for
  // kSwapBounceNs, then the pager is seated.
  void swap_in();
  static constexpr uint64_t kSwapHoldNs = 300'000'000;
  static constexpr uint64_t kSwapGapNs = 1'500'000'000;
  static constexpr uint64_t kSwapBounceNs = 40'000'000;

  const Memory& memory() const;
  // Called with the whole memory after every completed EEPROM write cycle and
  // every programmed array. A store that returns false did not take: the
  // memory goes back to what the last store that took left, as a chip that
  // does not take the data would hold.
  void on_store(std::function<bool(const Memory&)> store);
  // Told of every line change, the chips' own included. Setting an observer
  // tells it at once the present level of every line.
  void set_observer(LineObserver* observer);
  // Tells the observer every line's present level, stamped t_ns.
  void report_all(uint64_t t_ns);
  // Protocol faults seen so far (changes too close together, a transaction
  // inside the write cycle, a short MHz-enable pulse, a line at the wrong
  // level where the chip needs it).
  uint32_t timing_violations() const;
  // What the chips made of the lines, newest last.
  const PagerLog& log() const;
  void clear_log();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace k55::pager
