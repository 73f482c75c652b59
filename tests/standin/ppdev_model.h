// One parallel port as the kernel's ppdev and parport_pc drivers present it
// to the descriptors opened on it: the drivers' rules for claiming, and the
// PC's registers with their hardware inversions in front of the cable's pins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "standin/cable_side.h"
#include "standin/runner.h"

namespace k55::standin {

class PpdevModel : public DeviceModel {
 public:
  // What parport_pc gives a client at its first claim: INIT (pin 16) high,
  // SELECT (pin 17) low, the other two control lines high.
  static constexpr uint8_t kNewClientControl = 0x0c;

  // Data and control latches start at 0, as the virtual pager assumes.
  explicit PpdevModel(CableSide& cable);
  // Another driver registered with the port, as the printer driver lp is
  // once loaded; it never claims the port here.
  void register_driver() { other_driver_ = true; }
  // Another driver that holds the port for good, as lp does while it prints;
  // every claim waits behind it.
  void hold_by_driver(std::string name) {
    register_driver();
    driver_holder_ = std::move(name);
  }

  void open(int client) override;
  // A claim while another descriptor holds the port waits (kWaits) until
  // that one lets go.
  int ioctl(int client, unsigned long request, uint8_t* arg, size_t len) override;
  // A claim the descriptor still holds is released; one it waits for is dropped.
  void close(int client) override;
  std::vector<int> take_answered() override;

  bool claimed() const { return holder_ >= 0; }
  bool held() const override { return claimed(); }
  // The level the PC drives on pin 1 to 9, 14, 16 or 17.
  bool pin(int pin) const;
  bool driven(int p) const override { return pin(p); }
  // devices/active: the holder's name ("ppdevN" for any descriptor), or "none".
  std::map<std::string, std::string> proc_files(const std::string& device) const override;

 private:
  struct Client {
    bool exclusive = false;
    bool registered = false;              // with the port, from the first claim to the close
    uint8_t control = kNewClientControl;  // saved at release, restored at the claim
  };
  int claim(int client);
  void grant(int client);
  void release();
  int registers(unsigned long request, uint8_t* arg, size_t len);
  void write_data(uint8_t value);
  void write_control(uint8_t value);
  uint8_t read_status();

  CableSide& cable_;
  std::map<int, Client> clients_;
  int holder_ = -1;
  bool other_driver_ = false;
  std::string driver_holder_;  // empty while no other driver holds the port
  std::deque<int> waiting_;    // claims in the order they came
  std::vector<int> answered_;
  uint8_t data_ = 0;
  uint8_t control_ = 0;
};

}  // namespace k55::standin
