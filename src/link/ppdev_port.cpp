#include "link/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "link/cable.h"
#include "link/clock.h"
#include "link/lines.h"
#include "link/usb_printer.h"

namespace k55 {

namespace {

// The register bits of `line` at `level`.
constexpr uint8_t bits_at(const PortBit& bit, bool level) {
  return level != bit.inverted ? bit.mask : 0;
}

constexpr uint8_t rest_bits(Reg reg) {
  uint8_t bits = 0;
  for (const LineLevel& r : kRestLevels) {
    if (port_bit(r.line).reg == reg) bits |= bits_at(port_bit(r.line), r.level);
  }
  return bits;
}

constexpr uint8_t driven_bits(Reg reg) {
  uint8_t bits = 0;
  for (const LineLevel& r : kRestLevels) {
    if (port_bit(r.line).reg == reg) bits |= port_bit(r.line).mask;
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
  const PortBit& scl = port_bit(Line::scl);
  if (ioctl(fd, PPRDATA, &data) == 0 && (data & scl.mask) != bits_at(scl, true)) {
    data = static_cast<uint8_t>((data & ~scl.mask) | bits_at(scl, true));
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

// A claim on a free port is answered at once: one not answered by then waits
// for another holder. The stop signals are looked for a few times a second.
constexpr auto kTellAfter = std::chrono::milliseconds(300);
constexpr timespec kLookEvery{0, 50'000'000};

// Those the programme does not ignore: one started in the background by a
// shell keeps ignoring SIGINT.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, sig);
  }
  return set;
}

// While the claim waits: the notice once it has waited kTellAfter and the
// kernel names a holder (not "none": the port is being handed over), and the
// end of the programme at a stop signal. The descriptors close with the
// programme, which takes the claim back from the kernel's queue.
void watch_claim(const std::string& path, const ClaimNotice& notice, const sigset_t& stops,
                 const std::atomic<bool>& done) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  while (!done) {
    if (const int sig = sigtimedwait(&stops, nullptr, &kLookEvery); sig > 0) {
      notice(path + ": gave up waiting for the port; nothing was written to it");
      _exit(128 + sig);
    }
    if (told || std::chrono::steady_clock::now() - start < kTellAfter) continue;
    const std::string holder = port_holder(path);
    if (holder != "none" && !done) {
      notice(claim_wait_notice(path, holder));
      told = true;
    }
  }
}

// PPCLAIM on `fd`: 0, or the errno it failed with. The stop signals are held
// off the claiming thread, so that only the watcher takes them.
int claim(int fd, const std::string& path, const ClaimNotice& notice) {
  if (!notice) return ioctl(fd, PPCLAIM) == 0 ? 0 : errno;
  const sigset_t stops = stop_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  std::atomic<bool> done{false};
  std::thread watcher([&] { watch_claim(path, notice, stops, done); });
  const int err = ioctl(fd, PPCLAIM) == 0 ? 0 : errno;
  done = true;
  watcher.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return err;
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

Taken take(const std::string& path, int fd, const ClaimNotice& notice) {
  // Locked first, so a second programme is told at once instead of waiting in the claim.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return {-1, -1, OpenStep::lock, errno};
  if (ioctl(fd, PPEXCL) != 0) return {-1, -1, OpenStep::exclusive, errno};
  const int exclusive = claim(fd, path, notice);
  if (exclusive == 0) return {fd, -1, OpenStep::direction, 0};
  if (exclusive != ENXIO) return {-1, -1, OpenStep::claim, exclusive};
  const int shared = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (shared < 0) return {-1, -1, OpenStep::open, errno};
  if (const int err = claim(shared, path, notice); err != 0) {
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
                                           bool* in_use, const ClaimNotice& notice) {
  // Nothing but the port's own device is opened: a file or a terminal named
  // by mistake is neither written nor locked.
  int err = 0;
  if (!is_port_device(path, &err)) {
    *error = err == 0 ? not_a_port(path) : port_open_message(path, OpenStep::open, err);
    if (is_usb_printer(path)) *error = usb_printer_message(path);
    // No port here, but a printer cable: that is the cable plugged in.
    const std::string usb = err == ENOENT ? usb_printer_beside(path) : std::string();
    if (!usb.empty()) *error = path + ": no such device; " + usb_printer_message(usb);
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = port_open_message(path, OpenStep::open, errno);
    return nullptr;
  }
  Taken t = take(path, fd, notice);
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
uint8_t& PpdevPort::latch(Reg reg) {
  if (reg == Reg::status) throw PortError(path_ + ": the status register cannot be written");
  if (reg == Reg::data) {
    if (!data_) data_ = read_register(PPRDATA, "reading the data register");
    return *data_;
  }
  if (!control_) control_ = read_register(PPRCONTROL, "reading the control register");
  return *control_;
}

void PpdevPort::write_latch(Reg reg, uint8_t value) {
  uint8_t& held = latch(reg);
  if (reg == Reg::data) {
    write_register(PPWDATA, value, "writing the data register");
  } else {
    write_register(PPWCONTROL, value, "writing the control register");
  }
  held = value;
}

namespace {

uint8_t with_line(uint8_t value, const PortBit& bit, bool level) {
  return static_cast<uint8_t>((value & ~bit.mask) | bits_at(bit, level));
}

}  // namespace

void PpdevPort::set(Line line, bool level) {
  const PortBit& bit = port_bit(line);
  write_latch(bit.reg, with_line(latch(bit.reg), bit, level));
}

// The inputs change by themselves: the status is read each time.
bool PpdevPort::get(Line line) {
  const PortBit& bit = line == Line::sda ? kSdaInBit : port_bit(line);
  const uint8_t value = bit.reg == Reg::status
                            ? read_register(PPRSTATUS, "reading the status register")
                            : latch(bit.reg);
  return ((value & bit.mask) != 0) != bit.inverted;
}

namespace {

// The port's folder under `proc_root`, by the device's minor number; empty
// when `path` is no character device.
std::string port_proc_dir(const std::string& path, const std::string& proc_root) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return "";
  return proc_root + "/parport" + std::to_string(minor(st.st_rdev));
}

}  // namespace

std::string port_holder(const std::string& path, const std::string& proc_root) {
  const std::string dir = port_proc_dir(path, proc_root);
  std::string holder;
  if (dir.empty()) return holder;
  std::ifstream active(dir + "/devices/active");
  std::getline(active, holder);
  return holder;
}

std::string claim_wait_notice(const std::string& path, const std::string& holder) {
  // Every programme through ppdev registers under the same name.
  std::string who = holder + " has it";
  if (holder.empty()) who = "another programme or driver has it";
  if (holder.rfind("ppdev", 0) == 0) who = "another programme has it";
  return "waiting for " + path + ": " + who + "; Ctrl+C to give up";
}

PortDriverState port_driver_state(const std::string& path, const std::string& proc_root) {
  PortDriverState state;
  const std::string dir = port_proc_dir(path, proc_root);
  if (dir.empty()) return state;
  const std::string port = dir.substr(dir.rfind('/') + 1);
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
