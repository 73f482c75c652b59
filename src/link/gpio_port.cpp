/*
 * Takes all the cable's wires in one request to the kernel's GPIO character device and drives them
 * through that request's descriptor. GpioPort::open checks the chip and its lines before it asks,
 * so that an error can name the wire at fault. From then on a wire's bit in a value or mask is its
 * index in kWires, whatever its line number. The descriptor sits both in the object and in
 * g_request_fd; the destructor and gpio_emergency_rest each try to take it out of the atomic, and
 * only the one that gets it rests the wires and closes it.
 */
#include "link/gpio_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "link/gpio_access.h"

namespace k55 {

namespace {

constexpr const char* kLabelPrefix = "gpio:";

// The header chips of the boards the default wiring is for: the Raspberry
// Pi's up to the 4, then the Pi 5's, whose header sits on the RP1.
constexpr const char* kHeaderChips[] = {"pinctrl-bcm2835", "pinctrl-bcm2711", "pinctrl-rp1"};

constexpr uint64_t bit(int wire) {
  return uint64_t{1} << wire;
}

constexpr uint64_t output_bits() {
  uint64_t bits = 0;
  for (int i = 0; i < kWireCount; ++i) {
    if (kWires[i].output) bits |= bit(i);
  }
  return bits;
}

// Used for the request's starting values, for driven_ at construction and for the last levels
// before release. The first two must agree, or set_lines would skip a change that is needed.
constexpr uint64_t rest_bits() {
  uint64_t bits = 0;
  for (int i = 0; i < kWireCount; ++i) {
    if (kWires[i].output && rest_level(kWires[i].wire)) bits |= bit(i);
  }
  return bits;
}

// Values and masks have one bit for each line of a request, which caps how many wires one request
// can carry.
static_assert(kWireCount <= GPIO_V2_LINES_MAX);

// The descriptor of the request, the one thing a signal handler may reach;
// -1 while no wires are held. Whoever takes it out rests the wires.
std::atomic<int> g_request_fd{-1};
// An atomic built on a lock could hang a signal handler that interrupted the lock's holder.
static_assert(std::atomic<int>::is_always_lock_free);

// Only ioctl and close: safe inside a signal handler.
void rest_and_release(int fd) {
  gpio_v2_line_values values{rest_bits(), output_bits()};
  ioctl(fd, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
  close(fd);
}

std::string line_name(const GpioWiring& wiring, int wire) {
  return "line " + std::to_string(wiring.lines[wire]) + " (" + kWires[wire].name + ")";
}

std::string text_of(const char* field, size_t size) {
  // strnlen keeps the read inside the field even if it holds no terminator.
  return std::string(field, strnlen(field, size));
}

// The chip behind descriptor `fd`; false, with errno set, when it is none.
bool chip_info(int fd, const std::string& path, GpioChip* chip) {
  gpiochip_info info{};
  if (ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) < 0) return false;
  *chip = {path, text_of(info.label, sizeof info.label), info.lines};
  return true;
}

// Every GPIO chip that can be opened, in the order of their numbers.
std::vector<GpioChip> all_chips() {
  std::vector<GpioChip> chips;
  DIR* dev = opendir("/dev");
  if (dev == nullptr) return chips;
  while (const dirent* entry = readdir(dev)) {
    if (std::strncmp(entry->d_name, "gpiochip", 8) != 0) continue;
    const std::string path = std::string("/dev/") + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    GpioChip chip;
    if (chip_info(fd, path, &chip)) chips.push_back(chip);
    close(fd);
  }
  closedir(dev);
  // Shorter paths come first, so that gpiochip2 precedes gpiochip10, which plain text order would
  // put ahead of it.
  std::sort(chips.begin(), chips.end(), [](const GpioChip& a, const GpioChip& b) {
    return std::make_pair(a.path.size(), a.path) < std::make_pair(b.path.size(), b.path);
  });
  return chips;
}

bool header_chip(const std::string& label) {
  return std::find(std::begin(kHeaderChips), std::end(kHeaderChips), label) !=
         std::end(kHeaderChips);
}

// Every wire's line on the chip and free; the first that is not, named.
bool check_lines(int fd, const GpioChip& chip, const GpioWiring& wiring, std::string* error,
                 bool* in_use) {
  const std::string& path = chip.path;
  // The offsets are checked before the kernel is asked about any line, because gpio_open_message
  // reads EINVAL at that step as "not a GPIO chip", which would mislead for a mere wrong number.
  for (int i = 0; i < kWireCount; ++i) {
    if (wiring.lines[i] >= chip.lines) {
      *error = path + ": " + line_name(wiring, i) + " is not on this chip, which has " +
               std::to_string(chip.lines) + " lines (0 to " + std::to_string(chip.lines - 1) +
               "); set K55EEDI_GPIO";
      return false;
    }
  }
  for (int i = 0; i < kWireCount; ++i) {
    gpio_v2_line_info line{};
    line.offset = wiring.lines[i];
    if (ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &line) < 0) {
      *error = gpio_open_message(path, GpioStep::line_info, errno);
      return false;
    }
    // This tells only how things stand now. Another programme can still take a line before the
    // request is made; open then reports EBUSY without the wire's name.
    if (line.flags & GPIO_V2_LINE_FLAG_USED) {
      const std::string by = line.consumer[0] != '\0' ? text_of(line.consumer, sizeof line.consumer)
                                                      : std::string("the kernel");
      *error = path + ": " + line_name(wiring, i) + " is in use by " + by;
      if (in_use != nullptr) *in_use = true;
      return false;
    }
  }
  return true;
}

// The flags line `wire` is requested with.
uint64_t line_flags(const GpioWiring& wiring, int wire) {
  if (kWires[wire].output) {
    const bool open_drain = kWires[wire].wire == Wire::sda && wiring.sda_drive == Drive::open_drain;
    return GPIO_V2_LINE_FLAG_OUTPUT | (open_drain ? GPIO_V2_LINE_FLAG_OPEN_DRAIN : 0);
  }
  // Indexed by the value of Bias, so the order must follow that enum; as_is adds no flag.
  static constexpr uint64_t kBiasFlags[] = {0, GPIO_V2_LINE_FLAG_BIAS_DISABLED,
                                            GPIO_V2_LINE_FLAG_BIAS_PULL_UP,
                                            GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN};
  return GPIO_V2_LINE_FLAG_INPUT | kBiasFlags[static_cast<int>(wiring.bias[wire])];
}

}  // namespace

// With the default wiring the nine outputs share one attribute with mask 0x1ff, power has its own
// for the pull-down with mask 0x400, and sda_in and read_data keep the plain input default. The
// starting values make a third attribute. At most five sets of flags can differ from the default
// (two for outputs, three for biased inputs), so six attributes are the most this fills, within
// the kernel's ten.
gpio_v2_line_request gpio_line_request(const GpioWiring& wiring, const std::string& consumer) {
  gpio_v2_line_request req{};
  for (int i = 0; i < kWireCount; ++i) req.offsets[i] = wiring.lines[i];
  // A longer name is cut; the last byte stays zero from the initialisation, so the field is
  // terminated.
  std::strncpy(req.consumer, consumer.c_str(), sizeof req.consumer - 1);
  req.num_lines = kWireCount;
  gpio_v2_line_config& config = req.config;
  config.flags = GPIO_V2_LINE_FLAG_INPUT;
  // One attribute for each set of flags other than the default, so that no
  // line is named by two of them.
  for (int i = 0; i < kWireCount; ++i) {
    const uint64_t flags = line_flags(wiring, i);
    if (flags == config.flags) continue;
    uint32_t a = 0;
    while (a < config.num_attrs && config.attrs[a].attr.flags != flags) ++a;
    if (a == config.num_attrs) {
      config.attrs[a].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
      config.attrs[a].attr.flags = flags;
      ++config.num_attrs;
    }
    config.attrs[a].mask |= bit(i);
  }
  gpio_v2_line_config_attribute& values = config.attrs[config.num_attrs++];
  values.attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  values.attr.values = rest_bits();
  values.mask = output_bits();
  return req;
}

std::string GpioChip::text() const {
  return path + " " + (label.empty() ? std::string("(no label)") : label) + ", " +
         std::to_string(lines) + " lines";
}

bool names_gpio_chip(const std::string& port) {
  if (port.rfind(kLabelPrefix, 0) == 0) return true;
  const size_t slash = port.rfind('/');
  // Only the last part of the path counts, and a slash is required: "gpiochip0" alone does not
  // name a chip here.
  return slash != std::string::npos && port.compare(slash + 1, 8, "gpiochip") == 0;
}

std::string gpio_chip_path(const std::string& port, std::string* error) {
  if (port.rfind(kLabelPrefix, 0) != 0) return port;
  const std::string label = port.substr(std::strlen(kLabelPrefix));
  if (label.empty()) {
    *error = port + ": no label (gpio:LABEL, e.g. gpio:pinctrl-bcm2835)";
    return std::string();
  }
  std::string seen;
  for (const GpioChip& chip : all_chips()) {
    // The chips come sorted, so of two with the same label the lower-numbered one is taken.
    if (chip.label == label) return chip.path;
    seen += (seen.empty() ? "" : "; ") + chip.text();
  }
  *error =
      port + ": no GPIO chip has the label \"" + label + "\" (" +
      (seen.empty() ? std::string("no chips found: ls /dev/gpiochip*") : "the chips are " + seen) +
      ")";
  return std::string();
}

std::string gpio_chip_warning(const GpioChip& chip) {
  if (header_chip(chip.label)) return std::string();
  const std::string head = chip.path + " is " +
                           (chip.label.empty() ? "a chip with no label" : chip.label) +
                           ", not a chip the default wiring was made for";
  // Reached only for a chip whose label is not in kHeaderChips; the first chip found that has such
  // a label is suggested, and the general Pi 5 hint is left for when there is none.
  for (const GpioChip& other : all_chips()) {
    if (header_chip(other.label)) {
      return head + "; the header's is likely " + other.text() + " (K55EEDI_PORT=" + kLabelPrefix +
             other.label + ")";
    }
  }
  return head + "; on a Raspberry Pi 5 the header's chip is pinctrl-rp1, which some kernels " +
         "number gpiochip4 (K55EEDI_PORT=" + kLabelPrefix + "pinctrl-rp1 finds it)";
}

std::string gpio_open_message(const std::string& path, GpioStep step, int err) {
  const std::string head = path + ": ";
  if (step == GpioStep::open) {
    // An error with no case here falls through to the general text at the end, which gives
    // strerror's words.
    switch (err) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return head + "no such GPIO chip (ls /dev/gpiochip* shows the chips there are)";
      case EACCES:
      case EPERM:
        return head + gpio_permission_advice(node_group(path));
    }
  }
  if ((step == GpioStep::chip || step == GpioStep::line_info) && (err == ENOTTY || err == EINVAL)) {
    return head + "not a GPIO chip (use /dev/gpiochipN)";
  }
  if (step == GpioStep::request && err == EBUSY) {
    return head + "a line of the wiring is in use (another programme has it)";
  }
  // Indexed by GpioStep, so the order must follow that enum.
  static constexpr const char* kDoing[] = {"cannot open", "cannot read the chip",
                                           "cannot read a line", "cannot request the lines"};
  return head + kDoing[static_cast<int>(step)] + " (" + std::strerror(err) + ")";
}

std::unique_ptr<GpioPort> GpioPort::open(const std::string& path, const GpioWiring& wiring,
                                         const std::string& consumer, std::string* error,
                                         bool* in_use) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = gpio_open_message(path, GpioStep::open, errno);
    return nullptr;
  }
  GpioChip chip;
  if (!chip_info(fd, path, &chip)) {
    *error = gpio_open_message(path, GpioStep::chip, errno);
    close(fd);
    return nullptr;
  }
  if (!check_lines(fd, chip, wiring, error, in_use)) {
    close(fd);
    return nullptr;
  }
  gpio_v2_line_request req = gpio_line_request(wiring, consumer);
  const bool requested = ioctl(fd, GPIO_V2_GET_LINE_IOCTL, &req) == 0;
  // Saved at once, since the close that follows may overwrite errno.
  const int err = errno;
  // The request holds the lines on its own descriptor; the chip's is done.
  close(fd);
  if (!requested) {
    *error = gpio_open_message(path, GpioStep::request, err);
    if (in_use != nullptr) *in_use = err == EBUSY;
    return nullptr;
  }
  // From here on gpio_emergency_rest can reach the wires.
  g_request_fd.store(req.fd);
  return std::unique_ptr<GpioPort>(new GpioPort(req.fd, std::move(chip)));
}

GpioPort::GpioPort(int fd, GpioChip chip) : fd_(fd), chip_(std::move(chip)), driven_(rest_bits()) {}

GpioPort::~GpioPort() {
  int expected = fd_;
  // If gpio_emergency_rest came first the slot holds -1 and the exchange fails, so a descriptor
  // already closed, whose number may have been reused, is not touched again.
  if (g_request_fd.compare_exchange_strong(expected, -1)) rest_and_release(fd_);
}

void GpioPort::fail(const char* what) const {
  throw PortError(chip_.path + ": " + what + " failed (" + std::strerror(errno) + ")");
}

void GpioPort::set(Line line, bool level) {
  const LineLevel one{line, level};
  set_lines({&one, 1});
}

// Works out the new levels from driven_ and sends only the bits that differ. With driven_ at
// 0b0110, scl (bit 1) going low and clock (bit 3) going high give `after` 0b1100 and the mask
// 0b1010. Where a line is named twice the later entry wins, and if nothing changes no call is
// made.
void GpioPort::set_lines(std::span<const LineLevel> levels) {
  uint64_t after = driven_;
  for (const LineLevel& l : levels) {
    const uint64_t wire = bit(wire_of(l.line, false));
    after = l.level ? after | wire : after & ~wire;
  }
  gpio_v2_line_values values{after, after ^ driven_};
  if (values.mask != 0 && ioctl(fd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values) < 0) {
    fail("setting the lines");
  }
  // Updated only once the kernel has accepted the change, so that after a throw the same request
  // is sent again rather than taken as done.
  driven_ = after;
}

bool GpioPort::get(Line line) {
  const int wire = wire_of(line, true);
  // An output is answered from the level last set, with no call to the kernel. SDA does not come
  // this way: wire_of turns it into sda_in for reading, so the level on the bus itself is seen.
  if (kWires[wire].output) return (driven_ & bit(wire)) != 0;
  gpio_v2_line_values values{0, bit(wire)};
  if (ioctl(fd_, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) < 0) fail("reading the lines");
  return (values.bits & bit(wire)) != 0;
}

void gpio_emergency_rest() {
  // The exchange hands the descriptor to one caller only; a second call gets -1 and does nothing.
  const int fd = g_request_fd.exchange(-1);
  if (fd >= 0) rest_and_release(fd);
}

}  // namespace k55
