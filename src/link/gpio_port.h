// A cable on a GPIO header through the Linux GPIO character device
// (/dev/gpiochipN, the kernel's v2 interface): the wires are requested for
// the programme alone while the object lives, the outputs at their rest
// levels from the first instant, and released at rest when it goes. The
// parallel port's registers are kept as latches, so the line operations work
// unchanged; status bit 7 shows read data inverted, as the port does.
#pragma once

#include <memory>
#include <string>

#include "link/gpio_wiring.h"
#include "link/port.h"

namespace k55 {

// The steps of taking the wires, each with its own way of failing.
enum class GpioStep { open, chip, line_info, request };

// What to tell the operator when `step` failed with `err` on `path`.
std::string gpio_open_message(const std::string& path, GpioStep step, int err);

class GpioPort : public Port {
 public:
  // nullptr, with the reason in *error, when the wires cannot be taken;
  // *in_use, when given, is set when another programme holds one of them.
  static std::unique_ptr<GpioPort> open(const std::string& path, const GpioWiring& wiring,
                                        std::string* error, bool* in_use = nullptr);
  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;

  uint8_t read_data() override { return data_; }
  void write_data(uint8_t value) override;
  uint8_t read_status() override;
  uint8_t read_control() override { return control_; }
  void write_control(uint8_t value) override;

 private:
  GpioPort(int fd, std::string path);
  void drive(Reg reg, uint8_t before, uint8_t after);
  [[noreturn]] void fail(const char* what) const;
  int fd_;  // the request's: every wire
  std::string path_;
  uint8_t data_;
  uint8_t control_;
};

// Puts the wires of the request at rest and releases them. Async-signal-safe.
void gpio_emergency_rest();

}  // namespace k55
