// The cable on a GPIO header: which line of the GPIO chip carries each wire.
// The wires keep the parallel-port cable's names, each in place of its pin.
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
  Line line;         // the cable line it carries
  int pin;           // the parallel-port pin the wire replaces
  bool output;       // the PC drives it; else the PC reads it
};

namespace detail {
constexpr WireDef from_cable(Wire wire, Line line) {
  const LineDef& def = line_def(line);
  return {wire, def.name, line, def.pin, def.driven};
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
    {Wire::sda_in, "sda_in", Line::sda, kSdaInPin, false},
    detail::from_cable(Wire::power, Line::power),
    detail::from_cable(Wire::read_data, Line::read_data),
};

constexpr const WireDef& wire_def(Wire wire) {
  return kWires[static_cast<int>(wire)];
}

// The level each wire the PC drives rests at: the cable's rest levels.
constexpr bool rest_level(Wire wire) {
  return wire_def(wire).output && rest_level(wire_def(wire).line);
}

// The wire the PC drives `line` on, or reads it on (sda_in for sda).
constexpr int wire_of(Line line, bool reading) {
  if (reading && line == Line::sda) return static_cast<int>(Wire::sda_in);
  for (int i = 0; i < kWireCount; ++i) {
    if (kWires[i].line == line) return i;
  }
  return -1;
}

// How the line of sda drives the bus: both levels, or low only (high
// releases the line to the cable's pull-up, as an open-collector port pin).
enum class Drive : uint8_t { push_pull, open_drain };

// The pull an input asks of the chip; as_is leaves the chip's own.
enum class Bias : uint8_t { as_is, disabled, pull_up, pull_down };

struct GpioWiring {
  std::array<uint32_t, kWireCount> lines;  // the GPIO line offset of each wire, indexed as kWires
  Drive sda_drive = Drive::push_pull;
  // Each input's bias, indexed as kWires; power is pulled down, so that a
  // cable with no pager reads no power instead of floating.
  std::array<Bias, kWireCount> bias = default_bias();

  static constexpr std::array<Bias, kWireCount> default_bias() {
    std::array<Bias, kWireCount> bias{};
    bias[static_cast<int>(Wire::power)] = Bias::pull_down;
    return bias;
  }
};

// The common 40-pin header's GPIO numbers (BCM numbering, chip 0).
inline constexpr const char* kDefaultGpioWiring =
    "reset=17,scl=27,sda=22,clock=5,data_enable=6,write_data=13,mhz_enable=19,p09=26,p16=21,"
    "sda_in=23,power=24,read_data=25";

// A wiring as NAME=VALUE pairs, comma-separated (one comma may lead or
// trail): every wire exactly once as WIRE=LINE with no line twice, and
// optionally sda_drive=push-pull|open-drain and, for each input,
// WIRE_bias=as-is|disabled|pull-up|pull-down; nullopt, with the reason in
// *error, otherwise.
std::optional<GpioWiring> parse_gpio_wiring(std::string_view text, std::string* error);

// How a wiring names the pins its wires go to: a GPIO chip's line numbers,
// a USB chip's pin names.
struct PinNaming {
  const char* form;  // of an entry: "WIRE=LINE"
  const char* what;  // a pin's value: "a line number"
  bool (*parse)(std::string_view text, uint32_t* pin);
  std::string (*name)(uint32_t pin);  // "line 17"
};

// parse_gpio_wiring's rules with the pins named as `naming` says.
std::optional<GpioWiring> parse_wiring(std::string_view text, const PinNaming& naming,
                                       std::string* error);

// The wiring K55EEDI_GPIO gives: the default when the variable is unset or empty.
std::optional<GpioWiring> gpio_wiring_from(const char* value, std::string* error);

// Whether the wires are on the default wiring's lines, whatever the settings.
bool on_default_lines(const GpioWiring& wiring);

// The names K55EEDI_GPIO gives a drive and a bias.
const char* drive_name(Drive drive);
const char* bias_name(Bias bias);

}  // namespace k55
