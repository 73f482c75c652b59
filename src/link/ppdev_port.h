// A real parallel port through Linux ppdev (/dev/parportN): claimed
// exclusively while the object lives, its lines put at rest and the port
// released when it goes. The data and control registers are kept as
// latches, read from the port once and then written through, so a line
// change costs one ioctl instead of a read and a write.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/emergency.h"
#include "link/port.h"

namespace k55 {

// The steps of taking a port, each with its own way of failing.
enum class OpenStep { open, lock, exclusive, claim, direction };

// What to tell the operator when `step` failed with `err` on `path`.
std::string port_open_message(const std::string& path, OpenStep step, int err);

class PpdevPort : public Port {
 public:
  // nullptr, with the reason in *error, when the port cannot be taken;
  // *in_use, when given, is set when another programme holds it.
  static std::unique_ptr<PpdevPort> open(const std::string& path, std::string* error,
                                         bool* in_use = nullptr);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  uint8_t read_data() override;
  void write_data(uint8_t value) override;
  uint8_t read_status() override;
  uint8_t read_control() override;
  void write_control(uint8_t value) override;

 private:
  PpdevPort(int fd, std::string path);
  [[noreturn]] void fail(const char* what) const;
  uint8_t read_register(unsigned long request, const char* what) const;
  void write_register(unsigned long request, uint8_t value, const char* what) const;
  int fd_;
  std::string path_;
  // What the port's registers hold; empty until first read or written.
  std::optional<uint8_t> data_;
  std::optional<uint8_t> control_;
};

// Puts the lines of the claimed port at rest and releases it. Async-signal-safe.
void ppdev_emergency_rest();

}  // namespace k55
