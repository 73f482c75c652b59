// The cable on an FT232H board: which of the chip's sixteen pins carries
// each wire, in K55EEDI_GPIO's form with the pins by their names, AD0 to
// AD7 and AC0 to AC7.
#pragma once

#include <optional>
#include <string>

#include "link/gpio_wiring.h"

namespace k55 {

// Pin numbers as the wiring holds them: AD0 to AD7 are 0 to 7, AC0 to AC7 8 to 15.
inline constexpr uint32_t kFtdiPins = 16;

// AD0 is the MPSSE's clock output, which runs through every wait the chip
// times; a wire on it would see that clock. The default also keeps AD1 to
// AD3 for the wires the PCF5001 does not clock, so that an EEPROM bit and a
// PCF5001 bit never share a command with the clock pin.
inline constexpr uint32_t kFtdiClockPin = 0;
inline constexpr const char* kDefaultFtdiWiring =
    "reset=AD1,scl=AD2,sda=AD3,clock=AD4,data_enable=AD5,write_data=AD6,mhz_enable=AD7,"
    "p09=AC0,p16=AC1,sda_in=AC2,power=AC3,read_data=AC4";

// "AD3", "AC0".
std::string ftdi_pin_name(uint32_t pin);

// The wiring K55EEDI_FTDI gives (the default when unset or empty); nullopt,
// with the reason in *error, for one that does not fit: a wire on AD0, a
// pull asked of the chip (it has none to set).
std::optional<GpioWiring> ftdi_wiring_from(const char* value, std::string* error);

}  // namespace k55
