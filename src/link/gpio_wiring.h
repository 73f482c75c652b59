// The cable on a GPIO header: which line of the GPIO chip carries each wire.
// The wires keep the parallel-port cable's names and its register bits, so
// the line operations and the protocols see the same port on either cable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/cable.h"

namespace k55 {

// The nine lines the PC drives, then the three it reads. SDA has two wires
// here as on the parallel port: sda drives the bus, sda_in reads it back.
enum class Wire : uint8_t {
  reset,
  scl,
  sda,
  clock,
  data_enable,
  write_data,
  mhz_enable,
  p09,
  p16,
  sda_in,
  power,
  read_data,
};

inline constexpr int kWireCount = 12;

struct WireDef {
  Wire wire;
  const char* name;  // as K55EEDI_GPIO names it
  Reg reg;           // the port register bit that stands for the wire
  uint8_t mask;
  int pin;  // the parallel-port pin the wire replaces
  constexpr bool output() const { return reg != Reg::status; }
};

namespace detail {
constexpr WireDef from_cable(Wire wire, Line line) {
  const LineDef& def = cable_line(line);
  return {wire, def.name, def.reg, def.mask, def.pin};
}
}  // namespace detail

inline constexpr WireDef kWires[kWireCount] = {
    detail::from_cable(Wire::reset, Line::reset),
    detail::from_cable(Wire::scl, Line::scl),
    detail::from_cable(Wire::sda, Line::sda),
    detail::from_cable(Wire::clock, Line::clock),
    detail::from_cable(Wire::data_enable, Line::data_enable),
    detail::from_cable(Wire::write_data, Line::write_data),
    detail::from_cable(Wire::mhz_enable, Line::mhz_enable),
    detail::from_cable(Wire::p09, Line::p09),
    detail::from_cable(Wire::p16, Line::p16),
    {Wire::sda_in, "sda_in", Reg::status, cable_line(Line::sda).in_mask, 10},
    detail::from_cable(Wire::power, Line::power),
    detail::from_cable(Wire::read_data, Line::read_data),
};

constexpr const WireDef& wire_def(Wire wire) {
  return kWires[static_cast<int>(wire)];
}

// The level each wire the PC drives rests at: the cable's rest levels.
constexpr bool rest_level(Wire wire) {
  const WireDef& def = wire_def(wire);
  for (const RestLevel& r : kRestLevels) {
    if (cable_line(r.line).reg == def.reg && cable_line(r.line).mask == def.mask) return r.level;
  }
  return false;
}

// The GPIO line offset of each wire, indexed as kWires.
using GpioWiring = std::array<uint32_t, kWireCount>;

// The common 40-pin header's GPIO numbers (BCM numbering, chip 0).
inline constexpr const char* kDefaultGpioWiring =
    "reset=17,scl=27,sda=22,clock=5,data_enable=6,write_data=13,mhz_enable=19,p09=26,p16=21,"
    "sda_in=23,power=24,read_data=25";

// A wiring as NAME=LINE pairs, comma-separated, every wire exactly once and
// no line twice; nullopt, with the reason in *error, otherwise.
std::optional<GpioWiring> parse_gpio_wiring(std::string_view text, std::string* error);

// The wiring K55EEDI_GPIO gives: the default when the variable is unset or empty.
std::optional<GpioWiring> gpio_wiring_from(const char* value, std::string* error);

}  // namespace k55
