// The port seam: the three registers of the parallel port, read and written
// whole. A backend that cannot reach its port throws PortError; the failure
// reaches the caller instead of being ignored.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace k55 {

class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Port {
 public:
  virtual ~Port() = default;
  virtual uint8_t read_data() = 0;
  virtual void write_data(uint8_t value) = 0;
  // Bit 7 reads 1 while pin 11 is low: the port presents that line inverted.
  virtual uint8_t read_status() = 0;
  virtual uint8_t read_control() = 0;
  virtual void write_control(uint8_t value) = 0;
};

}  // namespace k55
