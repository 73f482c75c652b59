// A real parallel port through Linux ppdev (/dev/parportN): claimed while
// the object lives (exclusively, unless another driver such as lp shares the
// port), its lines put at rest and the port released when it goes. Only here
// are the cable's lines register bits. The data and control registers are
// kept as latches, read from the port once and then written through, so a
// line change costs one ioctl instead of a read and a write.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/cable.h"
#include "link/emergency.h"

namespace k55 {

enum class Reg : uint8_t { data, status, control };

// The port register bit a line of the cable is on, by the line's pin.
struct PortBit {
  Line line;
  Reg reg;
  uint8_t mask;
  bool inverted;  // the bit reads 1 while the pin is low
};

// Indexed as kLines: the bit each line is driven on, or read on.
inline constexpr PortBit kPortBits[kLineCount] = {
    {Line::reset, Reg::data, 0x01, false},       {Line::scl, Reg::data, 0x02, false},
    {Line::sda, Reg::data, 0x04, false},         {Line::clock, Reg::data, 0x08, false},
    {Line::data_enable, Reg::data, 0x10, false}, {Line::write_data, Reg::data, 0x20, false},
    {Line::mhz_enable, Reg::data, 0x40, false},  {Line::p09, Reg::data, 0x80, false},
    {Line::p16, Reg::control, 0x04, false},      {Line::power, Reg::status, 0x20, false},
    {Line::read_data, Reg::status, 0x80, true},
};
// SDA read back, on kSdaInPin.
inline constexpr PortBit kSdaInBit{Line::sda, Reg::status, 0x40, false};

constexpr const PortBit& port_bit(Line line) {
  return kPortBits[static_cast<int>(line)];
}

// The steps of taking a port, each with its own way of failing: the
// shared claim is the one made when the exclusive claim is refused.
enum class OpenStep { open, lock, exclusive, claim, shared_claim, direction };

// What to tell the operator when `step` failed with `err` on `path`.
std::string port_open_message(const std::string& path, OpenStep step, int err);

// Where a claim that has to wait tells the operator so: once it has waited a
// short while, what holds the port and that the programme waits; if a stop
// signal (SIGINT, SIGTERM, SIGHUP) comes while it waits, that it gave up,
// after which the programme ends at once with status 128 + the signal's
// number, nothing written to the port. Called from a thread of its own, while
// the thread that claims waits in the kernel.
using ClaimNotice = std::function<void(const std::string&)>;

// The name of the driver that holds the port, as the kernel shows it under
// `proc_root` ("lp", "ppdev0" for any programme through ppdev, "none");
// empty where the kernel shows nothing.
std::string port_holder(const std::string& path,
                        const std::string& proc_root = "/proc/sys/dev/parport");
// "waiting for /dev/parport0: lp has it; Ctrl+C to give up", for a holder
// named as port_holder names it.
std::string claim_wait_notice(const std::string& path, const std::string& holder);

class PpdevPort : public Cable {
 public:
  // nullptr, with the reason in *error, when the port cannot be taken;
  // *in_use, when given, is set when another programme holds it. Without
  // `notice` a claim that has to wait does so silently.
  static std::unique_ptr<PpdevPort> open(const std::string& path, std::string* error,
                                         bool* in_use = nullptr, const ClaimNotice& notice = {});
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // Every set is written to the port, changed or not.
  void set(Line line, bool level) override;
  bool get(Line line) override;
  // Whether another driver (the printer driver lp, most often) is registered
  // with the port beside this one: the claim keeps it off the lines only
  // while it lasts, and a print job it waits with runs once the port is let go.
  bool shared() const { return lock_fd_ >= 0; }

 private:
  PpdevPort(int fd, int lock_fd, std::string path);
  [[noreturn]] void fail(const char* what) const;
  uint8_t read_register(unsigned long request, const char* what) const;
  void write_register(unsigned long request, uint8_t value, const char* what) const;
  // What the data or control register holds, read from the port the first
  // time; the status register is the inputs', never written.
  uint8_t& latch(Reg reg);
  void write_latch(Reg reg, uint8_t value);
  int fd_;
  int lock_fd_;
  std::string path_;
  // What the port's registers hold; empty until first read or written.
  std::optional<uint8_t> data_;
  std::optional<uint8_t> control_;
};

// What the kernel shows of a port's driver state under `proc_root`
// (/proc/sys/dev/parport/parportN): the modes the port works in, and the
// other drivers registered with it. The kernel names only the first driver
// registered with a port, and no other but lp, when loaded at boot, comes
// before this programme. `known` is false where the kernel shows nothing.
struct PortDriverState {
  bool known = false;
  std::string modes;                // e.g. "PCSPP,TRISTATE,EPP"
  std::vector<std::string> others;  // e.g. "lp"
};
PortDriverState port_driver_state(const std::string& path,
                                  const std::string& proc_root = "/proc/sys/dev/parport");

// Puts the lines of the claimed port at rest and releases it. Async-signal-safe.
void ppdev_emergency_rest();

}  // namespace k55
