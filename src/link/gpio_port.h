// A cable on a GPIO header through the Linux GPIO character device
// (/dev/gpiochipN, the kernel's v2 interface): the wires are requested for
// the programme alone while the object lives, the outputs at their rest
// levels from the first instant, and put at rest before they are released
// (what they do then is the chip's: many become inputs, so the cable's pull
// resistors hold them at rest). Each cable line is one wire, read data at
// its pin's level.
#pragma once

#include <linux/gpio.h>

#include <memory>
#include <string>

#include "link/cable.h"
#include "link/gpio_wiring.h"

namespace k55 {

// The steps of taking the wires, each with its own way of failing.
enum class GpioStep { open, chip, line_info, request };

// What to tell the operator when `step` failed with `err` on `path`.
std::string gpio_open_message(const std::string& path, GpioStep step, int err);

// A chip as the kernel describes it.
struct GpioChip {
  std::string path;
  std::string label;
  uint32_t lines = 0;
  // "/dev/gpiochip0 pinctrl-bcm2835, 54 lines"
  std::string text() const;
};

// Whether a K55EEDI_PORT value names a GPIO chip: a device such as
// /dev/gpiochip0, or gpio:LABEL for the chip with that label.
bool names_gpio_chip(const std::string& port);

// The device of the chip `port` names: the path itself, or that of the chip
// among /dev/gpiochip* whose label gpio:LABEL gives; empty, with the reason
// in *error, when no chip has that label.
std::string gpio_chip_path(const std::string& port, std::string* error);

// For a chip the default wiring's lines were not made for: a warning that
// names the header's likely chip. Empty for the chips they were made for.
std::string gpio_chip_warning(const GpioChip& chip);

// The one request for every wire, indexed as kWires: the outputs with their
// rest levels as their starting values, SDA with its drive, the inputs with
// their bias; `consumer` is the name other programmes see the lines held by.
gpio_v2_line_request gpio_line_request(const GpioWiring& wiring, const std::string& consumer);

class GpioPort : public Cable {
 public:
  // nullptr, with the reason in *error, when the wires cannot be taken;
  // *in_use, when given, is set when another programme holds one of them.
  static std::unique_ptr<GpioPort> open(const std::string& path, const GpioWiring& wiring,
                                        const std::string& consumer, std::string* error,
                                        bool* in_use = nullptr);
  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;

  const GpioChip& chip() const { return chip_; }
  // A line set to the level it has is left alone.
  void set(Line line, bool level) override;
  bool get(Line line) override;
  // The lines that change, in one call.
  void set_lines(std::span<const LineLevel> levels) override;

 private:
  GpioPort(int fd, GpioChip chip);
  [[noreturn]] void fail(const char* what) const;
  int fd_;  // the request's: every wire
  GpioChip chip_;
  uint64_t driven_;  // the level of each output, a bit per wire indexed as kWires
};

// Puts the wires of the request at rest and releases them. Async-signal-safe.
void gpio_emergency_rest();

}  // namespace k55
