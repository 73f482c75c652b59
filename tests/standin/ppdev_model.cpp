#include "standin/ppdev_model.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace k55::standin {

namespace {

// The PC's control register: bits 0 to 3 reach pins 1, 14, 16 and 17; all
// but bit 2 through an inverter. Only those four bits are kept.
struct ControlPin {
  uint8_t mask;
  int pin;
  bool inverted;
};
constexpr ControlPin kControlPins[] = {
    {0x01, 1, true}, {0x02, 14, true}, {0x04, 16, false}, {0x08, 17, true}};
constexpr uint8_t kControlBits = 0x0f;

// The status register: bits 3 to 7 show pins 15, 13, 12, 10 and 11; bit 7
// through an inverter. Bits 0 to 2 read 0.
struct StatusPin {
  uint8_t mask;
  int pin;
  bool inverted;
};
constexpr StatusPin kStatusPins[] = {
    {0x08, 15, false}, {0x10, 13, false}, {0x20, 12, false}, {0x40, 10, false}, {0x80, 11, true}};

constexpr int kFirstDataPin = 2;  // data bits 0 to 7 drive pins 2 to 9 as they stand

}  // namespace

PpdevModel::PpdevModel(CableSide& cable) : cable_(cable) {
  for (int bit = 0; bit < 8; ++bit) cable_.drive(kFirstDataPin + bit, false);
  for (const ControlPin& c : kControlPins) cable_.drive(c.pin, c.inverted);
}

void PpdevModel::open(int client) {
  clients_[client] = Client{};
}

void PpdevModel::close(int client) {
  std::erase(waiting_, client);
  if (holder_ == client) release();
  clients_.erase(client);
}

std::vector<int> PpdevModel::take_answered() {
  return std::exchange(answered_, {});
}

bool PpdevModel::pin(int pin) const {
  if (pin >= kFirstDataPin && pin < kFirstDataPin + 8)
    return (data_ >> (pin - kFirstDataPin) & 1) != 0;
  for (const ControlPin& c : kControlPins)
    if (c.pin == pin) return ((control_ & c.mask) != 0) != c.inverted;
  return false;
}

int PpdevModel::ioctl(int client, unsigned long request, uint8_t* arg, size_t len) {
  const auto it = clients_.find(client);
  if (it == clients_.end()) return -EBADF;
  Client& c = it->second;
  switch (request) {
    case PPEXCL:
      // Too late once the descriptor is registered with the port.
      if (c.registered) return c.exclusive ? 0 : -EINVAL;
      c.exclusive = true;
      return 0;
    case PPCLAIM:
      return claim(client);
  }
  // Everything else needs the port claimed first.
  if (holder_ != client) return -EINVAL;
  if (request == PPRELEASE) {
    release();
    return 0;
  }
  return registers(request, arg, len);
}

int PpdevModel::claim(int client) {
  Client& c = clients_[client];
  if (holder_ == client) return -EINVAL;
  if (!c.registered) {
    // An exclusive descriptor must be the port's only one, another driver
    // included, and no other may join one that holds the port exclusively.
    if (c.exclusive && other_driver_) return -ENXIO;
    for (const auto& [other, o] : clients_) {
      if (other != client && o.registered && (c.exclusive || o.exclusive)) return -ENXIO;
    }
    c.registered = true;
  }
  if (holder_ >= 0 || !driver_holder_.empty()) {
    waiting_.push_back(client);
    return kWaits;
  }
  grant(client);
  return 0;
}

std::map<std::string, std::string> PpdevModel::proc_files(const std::string& device) const {
  const size_t digits = device.find_first_of("0123456789");
  const std::string port = digits == std::string::npos ? "0" : device.substr(digits);
  std::string holder = "none";
  if (!driver_holder_.empty()) holder = driver_holder_;
  if (holder_ >= 0) holder = "ppdev" + port;
  return {{"/proc/sys/dev/parport/parport" + port + "/devices/active", holder + "\n"}};
}

// The client's saved control lines are put back; the data lines stay as
// they are.
void PpdevModel::grant(int client) {
  holder_ = client;
  write_control(clients_[client].control);
}

void PpdevModel::release() {
  clients_[holder_].control = control_;
  holder_ = -1;
  if (waiting_.empty()) return;
  const int next = waiting_.front();
  waiting_.pop_front();
  grant(next);
  answered_.push_back(next);
}

int PpdevModel::registers(unsigned long request, uint8_t* arg, size_t len) {
  const size_t need = _IOC_SIZE(request);
  if (need > len) return -EFAULT;
  switch (request) {
    case PPWDATA:
      write_data(arg[0]);
      return 0;
    case PPRDATA:
      arg[0] = data_;
      return 0;
    case PPRSTATUS:
      arg[0] = read_status();
      return 0;
    case PPRCONTROL:
      arg[0] = control_;
      return 0;
    case PPWCONTROL:
      write_control(arg[0]);
      return 0;
    case PPFCONTROL: {
      ppdev_frob_struct frob;
      std::memcpy(&frob, arg, sizeof frob);
      // As parport_pc: the value is not masked, so a bit outside the mask flips.
      write_control(static_cast<uint8_t>((control_ & ~frob.mask) ^ (frob.val & kControlBits)));
      return 0;
    }
    case PPDATADIR:
      return 0;  // taken, not modelled: the cable only ever reads the status lines
  }
  return -EINVAL;
}

void PpdevModel::write_data(uint8_t value) {
  const uint8_t changed = data_ ^ value;
  data_ = value;
  for (int bit = 0; bit < 8; ++bit)
    if (changed >> bit & 1) cable_.drive(kFirstDataPin + bit, (value >> bit & 1) != 0);
}

void PpdevModel::write_control(uint8_t value) {
  value &= kControlBits;
  const uint8_t changed = control_ ^ value;
  control_ = value;
  for (const ControlPin& c : kControlPins)
    if (changed & c.mask) cable_.drive(c.pin, ((value & c.mask) != 0) != c.inverted);
}

uint8_t PpdevModel::read_status() {
  uint8_t status = 0;
  for (const StatusPin& s : kStatusPins)
    if (cable_.level(s.pin) != s.inverted) status |= s.mask;
  return status;
}

}  // namespace k55::standin
