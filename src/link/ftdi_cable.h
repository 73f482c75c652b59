// A cable on an FT232H board through libftdi1, the chip's MPSSE engine
// driving the wires as GPIO pins. Line changes and waits are queued as MPSSE
// commands, the waits timed on the chip by its clock-only commands, and the
// queue goes to the chip in one bulk transfer at each read of an input (and
// at flush), so that USB latency is paid once a read rather than once a line
// operation. The board is the programme's alone while the object lives, its
// outputs at their rest levels from the first command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/cable.h"
#include "link/clock.h"
#include "link/gpio_wiring.h"

struct ftdi_context;

namespace k55 {

inline constexpr int kFtdiVendor = 0x0403;
inline constexpr int kFt232hProduct = 0x6014;
// The udev rule that gives the seated user the board.
inline constexpr const char* kFtdiUdevRule = "60-k55eedi-ftdi.rules";

// An FT232H found on the USB.
struct FtdiBoard {
  std::string serial;
  int bus = 0;
  std::string path;  // the USB port path, "1-4.2"
  int address = 0;
  // "/dev/bus/usb/001/004"
  std::string node() const;
  // "FT232H K55FT001 on USB 1-4.2"
  std::string text() const;
};

// Whether a K55EEDI_PORT value names an FT232H: ftdi or ftdi:SERIAL.
bool names_ftdi(const std::string& port);

// The one board `port` names among those found: with no serial the only
// one; nullptr, with the reason (the boards found listed) in *error, when
// none or several fit.
const FtdiBoard* choose_ftdi_board(const std::vector<FtdiBoard>& found, const std::string& port,
                                   std::string* error);

// What to tell the operator when the board's node could not be opened
// (libusb's error code `code`).
std::string ftdi_open_message(const FtdiBoard& board, int code);

// The chip's command queue, shared by the cable and the clock.
class FtdiQueue;

class FtdiCable : public Cable {
 public:
  // nullptr, with the reason in *error, when the board cannot be had;
  // *in_use, when given, is set when another programme holds it.
  static std::unique_ptr<FtdiCable> open(const std::string& port, const GpioWiring& wiring,
                                         std::string* error, bool* in_use = nullptr);
  ~FtdiCable() override;
  FtdiCable(const FtdiCable&) = delete;
  FtdiCable& operator=(const FtdiCable&) = delete;

  const FtdiBoard& board() const;
  // The clock whose delays are queued on the chip with the lines.
  std::unique_ptr<Clock> make_clock();
  // USB round trips so far: each a bulk OUT with the reads' answers back.
  uint64_t round_trips() const;

  void set(Line line, bool level) override;
  bool get(Line line) override;
  // The lines of one byte of pins change in one command.
  void set_lines(std::span<const LineLevel> levels) override;
  void flush() override;

 private:
  explicit FtdiCable(std::shared_ptr<FtdiQueue> queue);
  std::shared_ptr<FtdiQueue> queue_;
};

}  // namespace k55
