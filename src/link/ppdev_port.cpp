#include "link/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "link/cable.h"

namespace k55 {

namespace {

constexpr uint8_t rest_bits(Reg reg) {
  uint8_t bits = 0;
  for (const RestLevel& r : kRestLevels) {
    if (cable_line(r.line).reg == reg && r.level) bits |= cable_line(r.line).mask;
  }
  return bits;
}

constexpr uint8_t driven_bits(Reg reg) {
  uint8_t bits = 0;
  for (const RestLevel& r : kRestLevels) {
    if (cable_line(r.line).reg == reg) bits |= cable_line(r.line).mask;
  }
  return bits;
}

// The descriptor of the claimed port, the one thing a signal handler may
// reach; -1 while no port is claimed. Whoever takes it out rests the lines.
std::atomic<int> g_claimed_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only ioctl and close: safe inside a signal handler. Nothing is left to do
// if one fails, so the results are not looked at.
void rest_and_release(int fd) {
  unsigned char data = rest_bits(Reg::data);
  ioctl(fd, PPWDATA, &data);
  ppdev_frob_struct control{driven_bits(Reg::control), rest_bits(Reg::control)};
  ioctl(fd, PPFCONTROL, &control);
  ioctl(fd, PPRELEASE);
  close(fd);
}

}  // namespace

namespace {

constexpr unsigned kPpdevMajor = 99;

std::string not_a_port(const std::string& path) {
  return path + ": not a parallel port device (use /dev/parportN)";
}

// Something that exists but is no ppdev device: a file, a folder, a terminal.
bool is_other_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !S_ISCHR(st.st_mode) || major(st.st_rdev) != kPpdevMajor;
}

}  // namespace

std::string port_open_message(const std::string& path, OpenStep step, int err) {
  const std::string head = path + ": ";
  if (step == OpenStep::open) {
    switch (err) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return head +
               "no such device (are the parport_pc and ppdev modules loaded? "
               "sudo modprobe -a parport_pc ppdev)";
      case EACCES:
      case EPERM:
        return head + "no permission (join group lp: sudo adduser $USER lp, then log in again)";
    }
  }
  if (step == OpenStep::lock && (err == EWOULDBLOCK || err == EAGAIN)) {
    return head + "port in use (another k55eedi or k55tool has it)";
  }
  if (step == OpenStep::exclusive && err == ENOTTY) return not_a_port(path);
  if ((step == OpenStep::exclusive || step == OpenStep::claim) && (err == EBUSY || err == ENXIO)) {
    return head + "another driver holds the port (e.g. the printer driver lp: sudo modprobe -r lp)";
  }
  static constexpr const char* kDoing[] = {"cannot open", "cannot lock", "cannot claim exclusively",
                                           "cannot claim", "cannot set the data lines to output"};
  return head + kDoing[static_cast<int>(step)] + " (" + std::strerror(err) + ")";
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, std::string* error,
                                           bool* in_use) {
  // Without waiting: a terminal or a FIFO named by mistake must not block the open.
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    *error = is_other_file(path) ? not_a_port(path) : port_open_message(path, OpenStep::open, err);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Locked first, so a second programme is told at once instead of waiting in the claim.
  OpenStep step = OpenStep::lock;
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (ok) {
    step = OpenStep::exclusive;
    ok = ioctl(fd, PPEXCL) == 0;
  }
  if (ok) {
    step = OpenStep::claim;
    ok = ioctl(fd, PPCLAIM) == 0;
  }
  int forward = 0;
  if (ok) {
    step = OpenStep::direction;
    ok = ioctl(fd, PPDATADIR, &forward) == 0;
  }
  if (!ok) {
    const int err = errno;
    if (step == OpenStep::direction) ioctl(fd, PPRELEASE);
    close(fd);
    *error = port_open_message(path, step, err);
    if (in_use != nullptr)
      *in_use = step == OpenStep::lock && (err == EWOULDBLOCK || err == EAGAIN);
    return nullptr;
  }
  g_claimed_fd.store(fd);
  return std::unique_ptr<PpdevPort>(new PpdevPort(fd, path));
}

PpdevPort::PpdevPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

PpdevPort::~PpdevPort() {
  int expected = fd_;
  if (g_claimed_fd.compare_exchange_strong(expected, -1)) rest_and_release(fd_);
}

void PpdevPort::fail(const char* what) const {
  throw PortError(path_ + ": " + what + " failed (" + std::strerror(errno) + ")");
}

uint8_t PpdevPort::read_register(unsigned long request, const char* what) const {
  unsigned char value = 0;
  if (ioctl(fd_, request, &value) < 0) fail(what);
  return value;
}

void PpdevPort::write_register(unsigned long request, uint8_t value, const char* what) const {
  unsigned char v = value;
  if (ioctl(fd_, request, &v) < 0) fail(what);
}

// Nobody else drives the claimed port's outputs, so what was last written
// is what the register holds.
uint8_t PpdevPort::read_data() {
  if (!data_) data_ = read_register(PPRDATA, "reading the data register");
  return *data_;
}

void PpdevPort::write_data(uint8_t value) {
  write_register(PPWDATA, value, "writing the data register");
  data_ = value;
}

// The inputs change by themselves: read each time.
uint8_t PpdevPort::read_status() {
  return read_register(PPRSTATUS, "reading the status register");
}

uint8_t PpdevPort::read_control() {
  if (!control_) control_ = read_register(PPRCONTROL, "reading the control register");
  return *control_;
}

void PpdevPort::write_control(uint8_t value) {
  write_register(PPWCONTROL, value, "writing the control register");
  control_ = value;
}

void ppdev_emergency_rest() {
  const int fd = g_claimed_fd.exchange(-1);
  if (fd >= 0) rest_and_release(fd);
}

}  // namespace k55
