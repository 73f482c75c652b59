// An FT232H board as the USB host sees it: its descriptors, the vendor
// requests libftdi sends on endpoint 0, the bulk OUT endpoint that feeds the
// MPSSE engine and the bulk IN endpoint whose every packet starts with the
// two modem-status bytes. Times are the stand-in's real time in ns, which
// the device's own time never runs behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/mpsse_model.h"

namespace k55::standin {

inline constexpr uint16_t kFtdiVendor = 0x0403;
inline constexpr uint16_t kFt232hProduct = 0x6014;
inline constexpr uint8_t kBulkIn = 0x81;
inline constexpr uint8_t kBulkOut = 0x02;
inline constexpr size_t kPacketSize = 512;  // high speed's bulk packet
// What the chip puts at the start of each IN packet: modem status (CTS and
// DSR, bit 1 always set) and line status (transmitter empty).
inline constexpr uint8_t kModemStatus[2] = {0x32, 0x60};

struct Setup {
  uint8_t request_type;
  uint8_t request;
  uint16_t value;
  uint16_t index;
  uint16_t length;
};

// The device descriptor, then the configuration's: the sysfs descriptors file.
std::vector<uint8_t> ft232h_descriptors();

class Ft232hModel {
 public:
  // `latency_ns`: each IN transfer comes back no sooner than this after it
  // was asked for, the round trip of the USB between them.
  Ft232hModel(CableSide& cable, DeviceTime& time, const GpioWiring& wiring, std::string serial,
              uint64_t latency_ns);

  const std::string& serial() const { return serial_; }

  // A control transfer: 0 and the IN data in *in (at most setup.length
  // bytes), or minus the errno the kernel gives (-EPIPE for a stall).
  int control(const Setup& setup, const std::vector<uint8_t>& out, std::vector<uint8_t>* in);
  // The bytes of a bulk OUT, taken at `now_ns`.
  void bulk_out(const uint8_t* bytes, size_t len, uint64_t now_ns);
  // The answer to a bulk IN of up to `len` bytes asked for at `asked_ns`,
  // once it is due by `now_ns` (nullopt before): the replies the engine has
  // let go (up to a send immediate, or all once the latency timer has run
  // out since the oldest), each packet led by the status bytes; with none,
  // the status bytes alone when the latency timer runs out.
  std::optional<std::vector<uint8_t>> bulk_in(size_t len, uint64_t asked_ns, uint64_t now_ns);

  MpsseEngine& engine() { return engine_; }
  uint8_t latency_timer_ms() const { return latency_timer_ms_; }

 private:
  int vendor(const Setup& setup, std::vector<uint8_t>* in);
  int standard(const Setup& setup, std::vector<uint8_t>* in) const;
  std::vector<uint8_t> string_descriptor(uint8_t index) const;

  DeviceTime& time_;
  MpsseEngine engine_;
  std::string serial_;
  uint64_t latency_ns_;
  uint8_t latency_timer_ms_ = 16;  // as the chip starts
};

}  // namespace k55::standin
