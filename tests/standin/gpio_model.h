// One GPIO chip as the kernel's GPIO character device presents it (the v2
// interface, as drivers/gpio/gpiolib-cdev.c answers it): the chip's
// descriptors, and the line requests with a descriptor each. The wired lines
// reach the cable's pins as the GPIO cable's wiring says. A line nothing
// drives (an input, a released line on a chip that makes it one, SDA
// open-drain and high) sits at the cable's pull resistor, its rest level;
// on a cable without them, at the chip's own pull.
#pragma once

#include <linux/ioctl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/gpio_wiring.h"
#include "standin/runner.h"

namespace k55::standin {

// umockdev gives a programme no new descriptor, which every line request
// needs; the stand-in's preload library opens one and names the request it
// stands for with this call on it.
inline constexpr unsigned long kAdoptRequest = _IOW('k', 0x55, int32_t);

// What a chip's driver does with a line that a request lets go.
enum class Release : uint8_t {
  keep,   // it keeps driving the last level
  input,  // it becomes an input with its pull, as the Raspberry Pi's pin controllers free it
};

struct ChipModel {
  const char* label;
  Release release;
};

// The Raspberry Pi's header chips, whose lines start as inputs pulled up
// (lines 0 to 8) or down (the rest) and go back to that when freed, and a
// chip that leaves a freed line as it was.
inline constexpr ChipModel kChipModels[] = {
    {"pinctrl-bcm2835", Release::input},
    {"pinctrl-rp1", Release::input},
    {"other-chip", Release::keep},
};

class GpioModel : public DeviceModel {
 public:
  static constexpr uint32_t kLines = 54;  // as the 40-pin header's usual chip

  // `pulls`: the cable has its pull resistors, each line to its rest level.
  GpioModel(CableSide& cable, const GpioWiring& wiring, const ChipModel& model = kChipModels[0],
            bool pulls = true);
  // A line another programme holds.
  void hold(uint32_t line, const std::string& consumer);

  void open(int client) override;
  int ioctl(int client, unsigned long request, uint8_t* arg, size_t len) override;
  // A request the descriptor stands for is released, its lines in the
  // request's order, each as the chip's model says.
  void close(int client) override;
  bool held() const override;
  bool taken() const override { return next_request_ > 1; }
  // The level on a pin the PC's side of the cable puts there.
  bool driven(int pin) const override;

 private:
  enum class Pull : uint8_t { none, up, down };
  struct LineState {
    std::string consumer;  // empty while free
    int request = -1;      // the request that holds it, -1 for none or another programme
    bool output = false;
    bool open_drain = false;
    bool level = false;  // the value it drives while an output
    Pull pull = Pull::down;
    uint64_t shown = 0;  // the bias and edge flags of the request that holds it
  };
  struct Request {
    std::vector<uint32_t> offsets;
    int maker;       // the chip descriptor that asked for it
    int owner = -1;  // its own descriptor, once adopted
  };

  int chip_ioctl(int client, unsigned long request, uint8_t* arg);
  int line_ioctl(Request& req, unsigned long request, uint8_t* arg);
  int request_lines(int client, uint8_t* arg);
  int adopt(int client, const uint8_t* arg);
  void release(int id);
  bool pin_level(uint32_t offset) const;
  void update(uint32_t offset);
  bool get(uint32_t offset);

  CableSide& cable_;
  ChipModel model_;
  bool pulls_;
  std::vector<int> wire_of_;  // the wire each line carries, -1 for none
  std::vector<LineState> lines_;
  std::vector<bool> pins_;      // the level last put on each line's pin
  std::map<int, int> clients_;  // descriptor: the request it stands for, -1 for the chip
  std::map<int, Request> requests_;
  int next_request_ = 1;
};

}  // namespace k55::standin
