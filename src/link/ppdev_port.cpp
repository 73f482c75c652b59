#include "link/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

#include "link/cable.h"
#include "link/clock.h"
#include "link/lines.h"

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

// Only ioctl, nanosleep and close: safe inside a signal handler. Nothing is
// left to do if one fails, so the results are not looked at. SCL goes high
// first and SDA after the settling time, a stop condition: the EEPROM never
// sees the two lines move at once, wherever the run left them.
void rest_and_release(int fd) {
  unsigned char data = 0;
  const uint8_t scl = cable_line(Line::scl).mask;
  if (ioctl(fd, PPRDATA, &data) == 0 && (data & scl) == 0) {
    data |= scl;
    ioctl(fd, PPWDATA, &data);
    const timespec settle{0, static_cast<long>(counts_to_ns(kLineSettle))};
    nanosleep(&settle, nullptr);
  }
  data = rest_bits(Reg::data);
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

// Whether the path is ppdev's character device; *err is 0 when it names
// something else (a file, a folder, a terminal), else why it cannot be
// looked at (ENOENT: nothing is there).
bool is_port_device(const std::string& path, int* err) {
  struct stat st;
  *err = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
  return *err == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kPpdevMajor;
}

// The lock, then the claim: exclusive where no other driver shares the port.
// The kernel refuses an exclusive claim with ENXIO while another driver, such
// as the printer driver lp, is registered with the port; the descriptor that
// asked cannot ask again, so the plain claim is made on a second one, while
// the first keeps the lock. OpenStep::direction is left to the caller.
struct Taken {
  int fd = -1;
  int lock_fd = -1;  // the first descriptor, when the claim is shared
  OpenStep failed = OpenStep::direction;
  int err = 0;
};

Taken take(const std::string& path, int fd) {
  // Locked first, so a second programme is told at once instead of waiting in the claim.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return {-1, -1, OpenStep::lock, errno};
  if (ioctl(fd, PPEXCL) != 0) return {-1, -1, OpenStep::exclusive, errno};
  if (ioctl(fd, PPCLAIM) == 0) return {fd, -1, OpenStep::direction, 0};
  if (errno != ENXIO) return {-1, -1, OpenStep::claim, errno};
  const int shared = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (shared < 0) return {-1, -1, OpenStep::open, errno};
  if (ioctl(shared, PPCLAIM) != 0) {
    const int err = errno;
    close(shared);
    return {-1, -1, OpenStep::shared_claim, err};
  }
  return {shared, fd, OpenStep::direction, 0};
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
  if (step == OpenStep::shared_claim && err == ENXIO) {
    return head + "another programme has the port to itself (it claimed the port exclusively)";
  }
  static constexpr const char* kDoing[] = {
      "cannot open",  "cannot lock",  "cannot claim exclusively",
      "cannot claim", "cannot claim", "cannot set the data lines to output"};
  return head + kDoing[static_cast<int>(step)] + " (" + std::strerror(err) + ")";
}

std::unique_ptr<PpdevPort> PpdevPort::open(const std::string& path, std::string* error,
                                           bool* in_use) {
  // Nothing but the port's own device is opened: a file or a terminal named
  // by mistake is neither written nor locked.
  int err = 0;
  if (!is_port_device(path, &err)) {
    *error = err == 0 ? not_a_port(path) : port_open_message(path, OpenStep::open, err);
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = port_open_message(path, OpenStep::open, errno);
    return nullptr;
  }
  Taken t = take(path, fd);
  int forward = 0;
  if (t.fd >= 0 && ioctl(t.fd, PPDATADIR, &forward) != 0) {
    t.err = errno;
    t.failed = OpenStep::direction;
    ioctl(t.fd, PPRELEASE);
    if (t.fd != fd) close(t.fd);
    t.fd = -1;
  }
  if (t.fd < 0) {
    close(fd);
    *error = port_open_message(path, t.failed, t.err);
    if (in_use != nullptr)
      *in_use = t.failed == OpenStep::lock && (t.err == EWOULDBLOCK || t.err == EAGAIN);
    return nullptr;
  }
  g_claimed_fd.store(t.fd);
  return std::unique_ptr<PpdevPort>(new PpdevPort(t.fd, t.lock_fd, path));
}

PpdevPort::PpdevPort(int fd, int lock_fd, std::string path)
    : fd_(fd), lock_fd_(lock_fd), path_(std::move(path)) {}

PpdevPort::~PpdevPort() {
  int expected = fd_;
  if (g_claimed_fd.compare_exchange_strong(expected, -1)) rest_and_release(fd_);
  if (lock_fd_ >= 0) close(lock_fd_);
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

PortDriverState port_driver_state(const std::string& path, const std::string& proc_root) {
  PortDriverState state;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return state;
  const std::string port = "parport" + std::to_string(minor(st.st_rdev));
  const std::string dir = proc_root + "/" + port;
  std::ifstream modes(dir + "/modes");
  if (!std::getline(modes, state.modes)) return state;
  state.known = true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/devices", error)) {
    const std::string name = entry.path().filename();
    // "active" names the holder; "ppdevN" is ppdev's own, this programme's.
    if (name != "active" && name != "ppdev" + port.substr(7)) state.others.push_back(name);
  }
  std::sort(state.others.begin(), state.others.end());
  return state;
}

void ppdev_emergency_rest() {
  const int fd = g_claimed_fd.exchange(-1);
  if (fd >= 0) rest_and_release(fd);
}

}  // namespace k55
