// One parallel port as the kernel's ppdev driver presents it to the
// descriptors opened on it: the driver's rules for claiming, and the PC's
// registers with their hardware inversions in front of the cable's pins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "standin/cable_side.h"
#include "standin/runner.h"

namespace k55::standin {

class PpdevModel : public DeviceModel {
 public:
  // Data and control latches start at 0, as the virtual pager assumes.
  explicit PpdevModel(CableSide& cable);

  void open(int client) override;
  int ioctl(int client, unsigned long request, uint8_t* arg, size_t len) override;
  // A claim the descriptor still holds is released.
  void close(int client) override;

  bool claimed() const { return holder_ >= 0; }
  bool held() const override { return claimed(); }
  // The level the PC drives on pin 1 to 9, 14, 16 or 17.
  bool pin(int pin) const;
  bool driven(int p) const override { return pin(p); }

 private:
  struct Client {
    bool exclusive = false;
    bool registered = false;  // with the port, from the first claim to the close
  };
  int claim(int client);
  int registers(unsigned long request, uint8_t* arg, size_t len);
  void write_data(uint8_t value);
  void write_control(uint8_t value);
  uint8_t read_status();

  CableSide& cable_;
  std::map<int, Client> clients_;
  int holder_ = -1;
  uint8_t data_ = 0;
  uint8_t control_ = 0;
};

}  // namespace k55::standin
