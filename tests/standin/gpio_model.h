// One GPIO chip as the kernel's GPIO character device presents it (the v2
// interface): the chip's descriptors, and the line requests with a
// descriptor each. The wired lines reach the cable's pins as the GPIO
// cable's wiring says; while nothing drives them they rest at the cable's
// rest levels, as its pull resistors hold them.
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

class GpioModel : public DeviceModel {
 public:
  static constexpr uint32_t kLines = 54;  // as the 40-pin header's usual chip

  GpioModel(CableSide& cable, const GpioWiring& wiring);
  // A line another programme holds.
  void hold(uint32_t line, const std::string& consumer);

  void open(int client) override;
  int ioctl(int client, unsigned long request, uint8_t* arg, size_t len) override;
  // A request the descriptor stands for is released; the lines keep their
  // last levels, as most chips' drivers leave them.
  void close(int client) override;
  bool held() const override;
  bool driven(int pin) const override;

 private:
  struct LineState {
    std::string consumer;  // empty while free
    int request = -1;      // the request that holds it, -1 for none or another programme
    bool output = false;
    bool level = false;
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
  void set(uint32_t line, bool level);
  bool get(uint32_t line);

  CableSide& cable_;
  std::vector<int> wire_of_;  // the wire each line carries, -1 for none
  std::vector<LineState> lines_;
  std::map<int, int> clients_;  // descriptor: the request it stands for, -1 for the chip
  std::map<int, Request> requests_;
  int next_request_ = 1;
};

}  // namespace k55::standin
