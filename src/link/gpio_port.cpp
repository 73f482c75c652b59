#include "link/gpio_port.h"

#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace k55 {

namespace {

constexpr const char* kConsumer = "k55eedi";

constexpr uint64_t bit(int wire) {
  return uint64_t{1} << wire;
}

constexpr uint64_t output_bits() {
  uint64_t bits = 0;
  for (int i = 0; i < kWireCount; ++i) {
    if (kWires[i].output()) bits |= bit(i);
  }
  return bits;
}

constexpr uint64_t rest_bits() {
  uint64_t bits = 0;
  for (int i = 0; i < kWireCount; ++i) {
    if (kWires[i].output() && rest_level(kWires[i].wire)) bits |= bit(i);
  }
  return bits;
}

// The register value the rest levels give.
constexpr uint8_t rest_register(Reg reg) {
  uint8_t value = 0;
  for (const WireDef& def : kWires) {
    if (def.reg == reg && rest_level(def.wire)) value |= def.mask;
  }
  return value;
}

static_assert(kWireCount <= GPIO_V2_LINES_MAX);

// The descriptor of the request, the one thing a signal handler may reach;
// -1 while no wires are held. Whoever takes it out rests the wires.
std::atomic<int> g_request_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only ioctl and close: safe inside a signal handler.
void rest_and_release(int fd) {
  gpio_v2_line_values values{rest_bits(), output_bits()};
  ioctl(fd, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
  close(fd);
}

std::string line_name(const GpioWiring& wiring, int wire) {
  return "line " + std::to_string(wiring[wire]) + " (" + kWires[wire].name + ")";
}

// Every wire's line on the chip and free; the first that is not, named.
bool check_lines(int chip, const std::string& path, const GpioWiring& wiring, std::string* error,
                 bool* in_use) {
  gpiochip_info info{};
  if (ioctl(chip, GPIO_GET_CHIPINFO_IOCTL, &info) < 0) {
    *error = gpio_open_message(path, GpioStep::chip, errno);
    return false;
  }
  for (int i = 0; i < kWireCount; ++i) {
    if (wiring[i] >= info.lines) {
      *error = path + ": " + line_name(wiring, i) + " is not on this chip, which has " +
               std::to_string(info.lines) + " lines (0 to " + std::to_string(info.lines - 1) +
               "); set K55EEDI_GPIO";
      return false;
    }
  }
  for (int i = 0; i < kWireCount; ++i) {
    gpio_v2_line_info line{};
    line.offset = wiring[i];
    if (ioctl(chip, GPIO_V2_GET_LINEINFO_IOCTL, &line) < 0) {
      *error = gpio_open_message(path, GpioStep::line_info, errno);
      return false;
    }
    if (line.flags & GPIO_V2_LINE_FLAG_USED) {
      const std::string by =
          line.consumer[0] != '\0'
              ? std::string(line.consumer, strnlen(line.consumer, sizeof line.consumer))
              : std::string("the kernel");
      *error = path + ": " + line_name(wiring, i) + " is in use by " + by;
      if (in_use != nullptr) *in_use = true;
      return false;
    }
  }
  return true;
}

gpio_v2_line_request request_of(const GpioWiring& wiring) {
  gpio_v2_line_request req{};
  for (int i = 0; i < kWireCount; ++i) req.offsets[i] = wiring[i];
  std::strncpy(req.consumer, kConsumer, sizeof req.consumer - 1);
  req.num_lines = kWireCount;
  req.config.flags = GPIO_V2_LINE_FLAG_INPUT;
  req.config.num_attrs = 2;
  req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
  req.config.attrs[0].attr.flags = GPIO_V2_LINE_FLAG_OUTPUT;
  req.config.attrs[0].mask = output_bits();
  req.config.attrs[1].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  req.config.attrs[1].attr.values = rest_bits();
  req.config.attrs[1].mask = output_bits();
  return req;
}

}  // namespace

std::string gpio_open_message(const std::string& path, GpioStep step, int err) {
  const std::string head = path + ": ";
  if (step == GpioStep::open) {
    switch (err) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return head + "no such GPIO chip (ls /dev/gpiochip* shows the chips there are)";
      case EACCES:
      case EPERM:
        return head + "no permission (join group gpio: sudo adduser $USER gpio, then log in again)";
    }
  }
  if ((step == GpioStep::chip || step == GpioStep::line_info) && (err == ENOTTY || err == EINVAL)) {
    return head + "not a GPIO chip (use /dev/gpiochipN)";
  }
  if (step == GpioStep::request && err == EBUSY) {
    return head + "a line of the wiring is in use (another programme has it)";
  }
  static constexpr const char* kDoing[] = {"cannot open", "cannot read the chip",
                                           "cannot read a line", "cannot request the lines"};
  return head + kDoing[static_cast<int>(step)] + " (" + std::strerror(err) + ")";
}

std::unique_ptr<GpioPort> GpioPort::open(const std::string& path, const GpioWiring& wiring,
                                         std::string* error, bool* in_use) {
  const int chip = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (chip < 0) {
    *error = gpio_open_message(path, GpioStep::open, errno);
    return nullptr;
  }
  if (!check_lines(chip, path, wiring, error, in_use)) {
    close(chip);
    return nullptr;
  }
  gpio_v2_line_request req = request_of(wiring);
  const bool requested = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &req) == 0;
  const int err = errno;
  // The request holds the lines on its own descriptor; the chip's is done.
  close(chip);
  if (!requested) {
    *error = gpio_open_message(path, GpioStep::request, err);
    if (in_use != nullptr) *in_use = err == EBUSY;
    return nullptr;
  }
  g_request_fd.store(req.fd);
  return std::unique_ptr<GpioPort>(new GpioPort(req.fd, path));
}

GpioPort::GpioPort(int fd, std::string path)
    : fd_(fd),
      path_(std::move(path)),
      data_(rest_register(Reg::data)),
      control_(rest_register(Reg::control)) {}

GpioPort::~GpioPort() {
  int expected = fd_;
  if (g_request_fd.compare_exchange_strong(expected, -1)) rest_and_release(fd_);
}

void GpioPort::fail(const char* what) const {
  throw PortError(path_ + ": " + what + " failed (" + std::strerror(errno) + ")");
}

// Only the wires whose bit changed are set, all in one call.
void GpioPort::drive(Reg reg, uint8_t before, uint8_t after) {
  gpio_v2_line_values values{};
  for (int i = 0; i < kWireCount; ++i) {
    const WireDef& def = kWires[i];
    if (def.reg != reg || ((before ^ after) & def.mask) == 0) continue;
    values.mask |= bit(i);
    if (after & def.mask) values.bits |= bit(i);
  }
  if (values.mask != 0 && ioctl(fd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values) < 0) {
    fail("setting the lines");
  }
}

void GpioPort::write_data(uint8_t value) {
  drive(Reg::data, data_, value);
  data_ = value;
}

void GpioPort::write_control(uint8_t value) {
  drive(Reg::control, control_, value);
  control_ = value;
}

uint8_t GpioPort::read_status() {
  gpio_v2_line_values values{};
  for (int i = 0; i < kWireCount; ++i) {
    if (!kWires[i].output()) values.mask |= bit(i);
  }
  if (ioctl(fd_, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) < 0) fail("reading the lines");
  uint8_t status = 0;
  for (int i = 0; i < kWireCount; ++i) {
    const WireDef& def = kWires[i];
    if (def.output()) continue;
    bool level = (values.bits & bit(i)) != 0;
    // The parallel port shows pin 11 inverted; the protocols expect that.
    if (def.wire == Wire::read_data) level = !level;
    if (level) status |= def.mask;
  }
  return status;
}

void gpio_emergency_rest() {
  const int fd = g_request_fd.exchange(-1);
  if (fd >= 0) rest_and_release(fd);
}

}  // namespace k55
