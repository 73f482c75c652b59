/*
 * Reads a wiring for the FT232H by giving the shared parser this chip's pin syntax, then refuses
 * what parses well but the chip cannot carry out.
 */
#include "link/ftdi_wiring.h"

namespace k55 {

namespace {

// Takes exactly three characters, so "AD10" and "ad3" are refused; the C pins follow the D pins,
// so "AC3" gives 3 + 8 = 11.
bool parse_pin(std::string_view text, uint32_t* pin) {
  if (text.size() != 3 || text[0] != 'A' || (text[1] != 'D' && text[1] != 'C') || text[2] < '0' ||
      text[2] > '7') {
    return false;
  }
  *pin = static_cast<uint32_t>(text[2] - '0') + (text[1] == 'C' ? 8 : 0);
  return true;
}

constexpr PinNaming kFtdiNaming = {"WIRE=PIN", "a pin of the FT232H (AD0 to AD7, AC0 to AC7)",
                                   parse_pin, ftdi_pin_name};

}  // namespace

std::string ftdi_pin_name(uint32_t pin) {
  return std::string(pin < 8 ? "AD" : "AC") + std::to_string(pin % 8);
}

std::optional<GpioWiring> ftdi_wiring_from(const char* value, std::string* error) {
  const bool given = value != nullptr && *value != '\0';
  std::optional<GpioWiring> wiring =
      parse_wiring(given ? value : kDefaultFtdiWiring, kFtdiNaming, error);
  if (wiring) {
    // Once a wiring is refused `wiring` is empty and must not be read again, which the second
    // condition sees to.
    for (int w = 0; w < kWireCount && wiring; ++w) {
      if (wiring->lines[w] == kFtdiClockPin) {
        *error = std::string(kWires[w].name) +
                 "=AD0: AD0 is the chip's clock output, which runs through every wait it times; "
                 "choose another pin";
        wiring.reset();
      } else if (wiring->bias[w] != GpioWiring::default_bias()[w]) {
        *error = std::string(kWires[w].name) +
                 "_bias: the FT232H has no pulls to set; fit the resistor on the cable";
        wiring.reset();
      }
    }
  }
  if (!wiring) *error = "K55EEDI_FTDI: " + *error;
  return wiring;
}

}  // namespace k55
