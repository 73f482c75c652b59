#include "pager/virtual_pager.h"

#include <bit>

#include "codec/encode.h"
#include "model/record.h"
#include "pager/decoder_model.h"
#include "pager/eeprom_model.h"

namespace k55::pager {

namespace {

// 49 counts, less the rounding of a virtual clock at both ends.
constexpr uint64_t kTwoWireSpacingNs = 41'000;
// The flip fault: this bit of this EEPROM byte reads back inverted.
constexpr uint8_t kFlipAddress = 0x10;
constexpr uint8_t kFlipMask = 0x01;
constexpr size_t kEepromBytes = kImageBytes;
// Contacts being pushed home make and break power in steps this long.
constexpr uint64_t kBounceStepNs = 4'000'000;

// The lines the PC drives, a bit each.
constexpr uint16_t mask(Line line) {
  return static_cast<uint16_t>(1u << static_cast<int>(line));
}

}  // namespace

Memory as_shipped() {
  Record rec{};
  Images img{};
  initram(rec);
  encode_record(rec, img);
  return write_side_bytes(img);
}

struct VirtualPager::Impl {
  Impl(const Clock& clock, const Memory& initial, Faults faults)
      : clock(clock),
        faults(faults),
        memory(initial),
        kept(initial),
        eeprom(kAt24c01, std::span<uint8_t>(memory).first(kEepromBytes), log,
               {faults.eeprom_readonly, kFlipAddress, faults.flip ? kFlipMask : uint8_t{0}}),
        decoder(kPcf5001, std::span<uint8_t>(memory).subspan(kEepromBytes), log,
                {faults.readonly5001}),
        eeprom_live(!faults.noeeprom && !faults.nopower),
        decoder_live(!faults.no5001 && !faults.nopower) {
    if (faults.unseated) arrival = Arrival{clock.now_ns(), 0};
    eeprom.set_enabled(eeprom_live && !driven(Line::reset));
    eeprom.on_stored([this] { stored(); });
    decoder.on_stored([this](int) { stored(); });
  }

  bool driven(Line line) const { return (lines & mask(line)) != 0; }
  bool level(Line line) const {
    switch (line) {
      case Line::sda:
        return bus_sda;
      case Line::power:
        return powered(clock.now_ns());
      case Line::read_data:
        return pin11;
      default:
        return driven(line);
    }
  }
  bool powered(uint64_t t_ns) const {
    if (faults.nopower) return false;
    if (!arrival) return true;
    const uint64_t since = t_ns - arrival->from_ns;
    if (since < arrival->hold_ns) return true;
    const uint64_t lifted = since - arrival->hold_ns;
    if (lifted < VirtualPager::kSwapGapNs) return false;
    return lifted >= VirtualPager::kSwapGapNs + VirtualPager::kSwapBounceNs ||
           (lifted - VirtualPager::kSwapGapNs) / kBounceStepNs % 2 == 1;
  }
  // Whether the pager takes the lines at t_ns; seats it once its contacts
  // have settled, or when a line is driven while it is held (it was put on
  // before).
  bool on_cable(uint64_t t_ns, bool driving) {
    if (!arrival) return true;
    const uint64_t since = t_ns - arrival->from_ns;
    if (since < arrival->hold_ns) {
      if (driving) arrival.reset();
      return true;
    }
    if (since < arrival->hold_ns + VirtualPager::kSwapGapNs + VirtualPager::kSwapBounceNs)
      return false;
    seat(t_ns);
    return true;
  }
  // The chips come up on the lines as the PC drives them now.
  void seat(uint64_t t_ns) {
    arrival.reset();
    eeprom.set_enabled(eeprom_live && !driven(Line::reset));
    bus = TwoWireBridge{driven(Line::scl), driven(Line::sda) && eeprom.sda_out()};
    bus_sda = bus.sda();
    decoder_lines = DecoderBridge{driven(Line::clock), driven(Line::write_data),
                                  driven(Line::mhz_enable), driven(Line::p16)};
    tell(Line::power, powered(t_ns), t_ns);
    tell(Line::sda, bus_sda, t_ns);
  }
  void tell(Line line, bool value, uint64_t t_ns) {
    if (observer != nullptr) observer->line_changed(line, value, t_ns);
  }
  void stored() {
    if (!store) return;
    if (store(memory)) {
      kept = memory;
    } else {
      memory = kept;
    }
  }

  void drive(uint16_t value, uint64_t t_ns);
  void drive_p16(bool level, uint64_t t_ns);
  void two_wire(uint16_t changed, uint64_t t_ns);
  void settle_sda(uint64_t t_ns);
  void decode(std::optional<DecoderEvent> event, uint64_t t_ns);

  const Clock& clock;
  const Faults faults;
  Memory memory;
  Memory kept;  // what the last store that took left
  PagerLog log;
  // The lines as the PC drives them, a bit each; they start low.
  uint16_t lines = 0;
  TwoWireBridge bus{false, false};
  EepromModel eeprom;
  DecoderBridge decoder_lines{false, false, false, false};
  DecoderModel decoder;
  const bool eeprom_live;
  const bool decoder_live;
  bool bus_sda = false;
  bool pin11 = false;  // idle low: an absent decoder's cells all read 1
  std::optional<uint64_t> last_two_wire_ns;
  LineObserver* observer = nullptr;
  std::function<bool(const Memory&)> store;
  // While the pager is being put on the cable: since when, and how long the
  // pager before it is held there.
  struct Arrival {
    uint64_t from_ns;
    uint64_t hold_ns;
  };
  std::optional<Arrival> arrival;
};

// The lines other than p16 at once: the chips take them even when nothing
// changed.
void VirtualPager::Impl::drive(uint16_t value, uint64_t t_ns) {
  const uint16_t changed = lines ^ value;
  lines = value;
  for (const LineDef& def : kLines)
    if (def.driven && def.line != Line::sda && (changed & mask(def.line)) != 0)
      tell(def.line, driven(def.line), t_ns);
  if (!on_cable(t_ns, true)) return;  // an empty cable: nothing takes the lines
  two_wire(changed, t_ns);
  if (changed & mask(Line::data_enable))
    decoder_lines.data_enable_changed(driven(Line::data_enable));
  if (changed & mask(Line::write_data))
    decode(decoder_lines.write_data_changed(driven(Line::write_data), t_ns), t_ns);
  if (changed & mask(Line::clock))
    decode(decoder_lines.clock_changed(driven(Line::clock), t_ns), t_ns);
  if (changed & mask(Line::mhz_enable))
    decode(decoder_lines.mhz_changed(driven(Line::mhz_enable), t_ns), t_ns);
  decode(std::nullopt, t_ns);
}

void VirtualPager::Impl::drive_p16(bool level, uint64_t t_ns) {
  if (driven(Line::p16) == level) return;
  lines ^= mask(Line::p16);
  tell(Line::p16, driven(Line::p16), t_ns);
  if (!on_cable(t_ns, true)) return;
  decode(decoder_lines.p16_changed(driven(Line::p16), t_ns), t_ns);
}

void VirtualPager::Impl::two_wire(uint16_t changed, uint64_t t_ns) {
  if (changed & mask(Line::reset)) {
    eeprom.set_enabled(eeprom_live && !driven(Line::reset));
    settle_sda(t_ns);
  }
  const uint16_t moved = changed & (mask(Line::scl) | mask(Line::sda));
  if (moved == 0) return;
  const bool too_soon = last_two_wire_ns && t_ns - *last_two_wire_ns < kTwoWireSpacingNs;
  if (too_soon || std::popcount(moved) > 1) log.violation(Violation::two_wire_spacing, t_ns);
  last_two_wire_ns = t_ns;
  if (moved & mask(Line::scl)) {
    if (auto condition = bus.scl_changed(driven(Line::scl))) eeprom.on(*condition, bus.sda(), t_ns);
  }
  settle_sda(t_ns);
}

// Brings the bus level to the wired AND of both drivers, telling the chip of
// a start or stop that the change makes.
void VirtualPager::Impl::settle_sda(uint64_t t_ns) {
  for (;;) {
    const bool level = driven(Line::sda) && eeprom.sda_out();
    if (level == bus.sda()) break;
    const auto condition = bus.sda_changed(level);
    bus_sda = level;
    tell(Line::sda, level, t_ns);
    if (condition) eeprom.on(*condition, level, t_ns);
  }
}

void VirtualPager::Impl::decode(std::optional<DecoderEvent> event, uint64_t t_ns) {
  if (event && decoder_live) decoder.on(*event);
  const std::optional<bool> cell = decoder.output();
  const bool level = !driven(Line::data_enable) && cell && !*cell;
  if (level == pin11) return;
  pin11 = level;
  tell(Line::read_data, level, t_ns);
}

VirtualPager::VirtualPager(const Clock& clock, const Memory& memory, Faults faults)
    : impl_(std::make_unique<Impl>(clock, memory, faults)) {}

VirtualPager::~VirtualPager() = default;

namespace {

uint16_t with_line(uint16_t lines, Line line, bool level) {
  return level ? lines | mask(line) : lines & ~mask(line);
}

}  // namespace

void VirtualPager::set(Line line, bool level) {
  const uint64_t t = impl_->clock.now_ns();
  if (line == Line::p16) {
    impl_->drive_p16(level, t);
  } else if (line_def(line).driven) {
    impl_->drive(with_line(impl_->lines, line, level), t);
  }
}

void VirtualPager::set_lines(std::span<const LineLevel> levels) {
  const uint64_t t = impl_->clock.now_ns();
  uint16_t value = impl_->lines;
  bool others = false;
  for (const LineLevel& l : levels) {
    if (l.line == Line::p16 || !line_def(l.line).driven) continue;
    value = with_line(value, l.line, l.level);
    others = true;
  }
  if (others) impl_->drive(value, t);
  for (const LineLevel& l : levels) {
    if (l.line == Line::p16) impl_->drive_p16(l.level, t);
  }
}

bool VirtualPager::get(Line line) {
  if (line_def(line).driven && line != Line::sda) return impl_->driven(line);
  const bool power = impl_->level(Line::power);
  // Nothing on the cable: SDA reads high, read data idles low.
  const bool seated = impl_->on_cable(impl_->clock.now_ns(), false);
  switch (line) {
    case Line::sda:
      return !seated || impl_->bus_sda;
    case Line::power:
      return power;
    default:
      return seated && impl_->pin11;
  }
}

void VirtualPager::swap_in() {
  impl_->arrival = Impl::Arrival{impl_->clock.now_ns(), kSwapHoldNs};
}

const Memory& VirtualPager::memory() const {
  return impl_->memory;
}

void VirtualPager::on_store(std::function<bool(const Memory&)> store) {
  impl_->store = std::move(store);
}

void VirtualPager::set_observer(LineObserver* observer) {
  impl_->observer = observer;
  report_all(impl_->clock.now_ns());
}

void VirtualPager::report_all(uint64_t t_ns) {
  for (const LineDef& def : kLines) impl_->tell(def.line, impl_->level(def.line), t_ns);
}

uint32_t VirtualPager::timing_violations() const {
  return impl_->log.violations();
}

const PagerLog& VirtualPager::log() const {
  return impl_->log;
}

void VirtualPager::clear_log() {
  impl_->log.clear();
}

}  // namespace k55::pager
