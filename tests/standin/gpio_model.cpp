#include "standin/gpio_model.h"

#include <linux/gpio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace k55::standin {

namespace {

constexpr const char* kChipName = "gpiochip0";
// Lines 0 to 8 come out of reset pulled up, the others down.
constexpr uint32_t kLastPulledUp = 8;

constexpr uint64_t kDirections = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OUTPUT;
constexpr uint64_t kDrives = GPIO_V2_LINE_FLAG_OPEN_DRAIN | GPIO_V2_LINE_FLAG_OPEN_SOURCE;
constexpr uint64_t kBiases = GPIO_V2_LINE_FLAG_BIAS_PULL_UP | GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN |
                             GPIO_V2_LINE_FLAG_BIAS_DISABLED;
constexpr uint64_t kEdges = GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;
// GPIO_V2_LINE_VALID_FLAGS: any other bit is refused.
constexpr uint64_t kKnownFlags = GPIO_V2_LINE_FLAG_ACTIVE_LOW | kDirections | kEdges | kDrives |
                                 kBiases | GPIO_V2_LINE_FLAG_EVENT_CLOCK_REALTIME |
                                 GPIO_V2_LINE_FLAG_EVENT_CLOCK_HTE;

uint64_t bit(uint32_t i) {
  return uint64_t{1} << i;
}

bool one_at_most(uint64_t flags) {
  return (flags & (flags - 1)) == 0;
}

// gpio_v2_line_config_flags: the first attribute that names line i, else
// the request's default.
uint64_t flags_of(const gpio_v2_line_config& config, uint32_t i) {
  for (uint32_t a = 0; a < config.num_attrs; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && (attr.mask & bit(i))) return attr.attr.flags;
  }
  return config.flags;
}

// gpio_v2_line_config_output_value: the first attribute that names line i, else low.
bool output_value(const gpio_v2_line_config& config, uint32_t i) {
  for (uint32_t a = 0; a < config.num_attrs; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && (attr.mask & bit(i)))
      return (attr.attr.values & bit(i)) != 0;
  }
  return false;
}

// gpio_v2_line_flags_validate: known flags only; not both directions; edge
// detection only on an input, a drive only on an output, a bias only with a
// direction, one drive and one bias at most.
bool flags_valid(uint64_t flags) {
  if ((flags & ~kKnownFlags) != 0) return false;
  if ((flags & kDirections) == kDirections) return false;
  if ((flags & kEdges) && !(flags & GPIO_V2_LINE_FLAG_INPUT)) return false;
  if ((flags & kDrives) && !(flags & GPIO_V2_LINE_FLAG_OUTPUT)) return false;
  if ((flags & kBiases) && !(flags & kDirections)) return false;
  return one_at_most(flags & kDrives) && one_at_most(flags & kBiases);
}

bool all_zero(const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i)
    if (b[i] != 0) return false;
  return true;
}

// gpio_v2_line_config_validate: no more attributes than there is room for,
// every padding zero and every attribute past those in use zero, and each
// line's flags valid.
bool config_valid(const gpio_v2_line_config& config, uint32_t lines) {
  if (config.num_attrs > GPIO_V2_LINE_NUM_ATTRS_MAX) return false;
  if (!all_zero(config.padding, sizeof config.padding)) return false;
  for (uint32_t a = 0; a < config.num_attrs; ++a)
    if (config.attrs[a].attr.padding != 0) return false;
  if (!all_zero(&config.attrs[config.num_attrs],
                (GPIO_V2_LINE_NUM_ATTRS_MAX - config.num_attrs) * sizeof config.attrs[0]))
    return false;
  for (uint32_t i = 0; i < lines; ++i)
    if (!flags_valid(flags_of(config, i))) return false;
  return true;
}

}  // namespace

GpioModel::GpioModel(CableSide& cable, const GpioWiring& wiring, const ChipModel& model, bool pulls)
    : cable_(cable),
      model_(model),
      pulls_(pulls),
      wire_of_(kLines, -1),
      lines_(kLines),
      pins_(kLines, false) {
  for (uint32_t line = 0; line <= kLastPulledUp; ++line) lines_[line].pull = Pull::up;
  for (int w = 0; w < kWireCount; ++w) {
    if (wiring.lines[w] < kLines) wire_of_[wiring.lines[w]] = w;
  }
  for (uint32_t line = 0; line < kLines; ++line) {
    const int w = wire_of_[line];
    if (w < 0 || !kWires[w].output) continue;
    pins_[line] = pin_level(line);
    cable_.drive(kWires[w].pin, pins_[line]);
  }
}

void GpioModel::hold(uint32_t line, const std::string& consumer) {
  if (line < kLines) lines_[line].consumer = consumer;
}

void GpioModel::open(int client) {
  clients_[client] = -1;
}

void GpioModel::close(int client) {
  const auto it = clients_.find(client);
  if (it == clients_.end()) return;
  if (it->second >= 0) release(it->second);
  // A request nobody adopted goes with the descriptor that made it.
  for (auto r = requests_.begin(); r != requests_.end();) {
    const int id = r->first;
    const bool orphan = r->second.maker == client && r->second.owner < 0;
    ++r;
    if (orphan) release(id);
  }
  clients_.erase(client);
}

// linereq_free: gpiod_free on each line in the request's order.
void GpioModel::release(int id) {
  const auto it = requests_.find(id);
  if (it == requests_.end()) return;
  for (const uint32_t offset : it->second.offsets) {
    LineState& line = lines_[offset];
    line.consumer.clear();
    line.request = -1;
    line.shown = 0;
    if (model_.release == Release::input) line.output = false;
    update(offset);
  }
  requests_.erase(it);
}

bool GpioModel::held() const {
  return !requests_.empty();
}

bool GpioModel::driven(int pin) const {
  for (uint32_t line = 0; line < kLines; ++line) {
    const int w = wire_of_[line];
    if (w >= 0 && kWires[w].output && kWires[w].pin == pin) return pins_[line];
  }
  return false;
}

// What the pin of a line shows: its drive, else the cable's pull to the
// rest level, else the chip's own pull (one pulling nothing: high, as the
// pager's inputs read an open line).
bool GpioModel::pin_level(uint32_t offset) const {
  const LineState& line = lines_[offset];
  if (line.output && !(line.open_drain && line.level)) return line.level;
  const int w = wire_of_[offset];
  if (pulls_ && w >= 0 && kWires[w].output) return rest_level(kWires[w].wire);
  return line.pull != Pull::down;
}

void GpioModel::update(uint32_t offset) {
  const int w = wire_of_[offset];
  if (w < 0 || !kWires[w].output) return;
  const bool level = pin_level(offset);
  if (level == pins_[offset]) return;
  pins_[offset] = level;
  cable_.drive(kWires[w].pin, level);
}

int GpioModel::ioctl(int client, unsigned long request, uint8_t* arg, size_t len) {
  const auto it = clients_.find(client);
  if (it == clients_.end()) return -EBADF;
  if (_IOC_SIZE(request) > len || (len > 0 && arg == nullptr)) return -EFAULT;
  if (it->second < 0) return chip_ioctl(client, request, arg);
  return line_ioctl(requests_.at(it->second), request, arg);
}

int GpioModel::chip_ioctl(int client, unsigned long request, uint8_t* arg) {
  switch (request) {
    case GPIO_GET_CHIPINFO_IOCTL: {
      gpiochip_info info{};
      std::strncpy(info.name, kChipName, sizeof info.name - 1);
      std::strncpy(info.label, model_.label, sizeof info.label - 1);
      info.lines = kLines;
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case GPIO_V2_GET_LINEINFO_IOCTL: {
      gpio_v2_line_info info;
      std::memcpy(&info, arg, sizeof info);
      if (info.offset >= kLines) return -EINVAL;
      const LineState& line = lines_[info.offset];
      const uint32_t offset = info.offset;
      info = gpio_v2_line_info{};
      info.offset = offset;
      std::snprintf(info.name, sizeof info.name, "GPIO%u", offset);
      std::strncpy(info.consumer, line.consumer.c_str(), sizeof info.consumer - 1);
      info.flags = line.output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT;
      if (line.output && line.open_drain) info.flags |= GPIO_V2_LINE_FLAG_OPEN_DRAIN;
      info.flags |= line.shown;
      if (!line.consumer.empty()) info.flags |= GPIO_V2_LINE_FLAG_USED;
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case GPIO_V2_GET_LINE_IOCTL:
      return request_lines(client, arg);
    case kAdoptRequest:
      return adopt(client, arg);
  }
  return -ENOTTY;
}

// linereq_create: the whole request is checked (its padding, then
// gpio_v2_line_config_validate), then each line taken and set up in order
// (gpiod_request_user: EBUSY for a line held, by another request or earlier
// in this one). A line refused frees the ones before it, as the request's
// release does, after the chip has driven them as asked.
int GpioModel::request_lines(int client, uint8_t* arg) {
  gpio_v2_line_request req;
  std::memcpy(&req, arg, sizeof req);
  if (req.num_lines == 0 || req.num_lines > GPIO_V2_LINES_MAX) return -EINVAL;
  if (!all_zero(req.padding, sizeof req.padding)) return -EINVAL;
  if (!config_valid(req.config, req.num_lines)) return -EINVAL;
  const int id = next_request_++;
  Request& made = requests_[id];
  made.maker = client;
  const std::string consumer(req.consumer, strnlen(req.consumer, sizeof req.consumer));
  for (uint32_t i = 0; i < req.num_lines; ++i) {
    const uint32_t offset = req.offsets[i];
    const int refused = offset >= kLines ? -EINVAL : lines_[offset].consumer.empty() ? 0 : -EBUSY;
    if (refused != 0) {
      release(id);
      return refused;
    }
    const uint64_t flags = flags_of(req.config, i);
    made.offsets.push_back(offset);
    LineState& line = lines_[offset];
    line.consumer = consumer.empty() ? "?" : consumer;
    line.request = id;
    line.shown = flags & (kBiases | kEdges);
    if (flags & GPIO_V2_LINE_FLAG_BIAS_PULL_UP) line.pull = Pull::up;
    if (flags & GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN) line.pull = Pull::down;
    if (flags & GPIO_V2_LINE_FLAG_BIAS_DISABLED) line.pull = Pull::none;
    // A line asked for neither direction is taken as it is.
    if (flags & kDirections) line.output = (flags & GPIO_V2_LINE_FLAG_OUTPUT) != 0;
    if (flags & GPIO_V2_LINE_FLAG_OUTPUT) {
      line.open_drain = (flags & GPIO_V2_LINE_FLAG_OPEN_DRAIN) != 0;
      line.level = output_value(req.config, i);
    }
    update(offset);
  }
  req.fd = id;  // the preload library puts the request's own descriptor here
  std::memcpy(arg, &req, sizeof req);
  return 0;
}

int GpioModel::adopt(int client, const uint8_t* arg) {
  int32_t id = 0;
  std::memcpy(&id, arg, sizeof id);
  const auto it = requests_.find(id);
  if (it == requests_.end() || it->second.owner >= 0) return -EINVAL;
  it->second.owner = client;
  clients_[client] = id;
  return 0;
}

// linereq_get_values and linereq_set_values: mask bits beyond the request's
// lines are ignored; a mask naming none of them is EINVAL.
int GpioModel::line_ioctl(Request& req, unsigned long request, uint8_t* arg) {
  gpio_v2_line_values values;
  if (request != GPIO_V2_LINE_SET_VALUES_IOCTL && request != GPIO_V2_LINE_GET_VALUES_IOCTL)
    return -EINVAL;
  std::memcpy(&values, arg, sizeof values);
  const uint32_t n = static_cast<uint32_t>(req.offsets.size());
  const uint64_t mask = n < 64 ? values.mask & (bit(n) - 1) : values.mask;
  if (mask == 0) return -EINVAL;
  if (request == GPIO_V2_LINE_SET_VALUES_IOCTL) {
    for (uint32_t i = 0; i < n; ++i)
      if ((mask & bit(i)) && !lines_[req.offsets[i]].output) return -EPERM;
    for (uint32_t i = 0; i < n; ++i) {
      if (!(mask & bit(i))) continue;
      lines_[req.offsets[i]].level = (values.bits & bit(i)) != 0;
      update(req.offsets[i]);
    }
    return 0;
  }
  values.bits = 0;
  for (uint32_t i = 0; i < n; ++i)
    if ((mask & bit(i)) && get(req.offsets[i])) values.bits |= bit(i);
  std::memcpy(arg, &values, sizeof values);
  return 0;
}

// An output reads its pin; an input reads its wire's pin, or its pull while
// nothing drives that pin; a line wired to nothing reads low.
bool GpioModel::get(uint32_t offset) {
  const LineState& line = lines_[offset];
  const int w = wire_of_[offset];
  // An open-drain output held high drives nothing and reads its pin: SDA's
  // is the shared data line, whose level the cable reads back on sda_in.
  if (line.output && line.open_drain && line.level && w >= 0 && kWires[w].wire == Wire::sda) {
    const int bus = wire_def(Wire::sda_in).pin;
    return cable_.floats(bus) ? pins_[offset] : cable_.level(bus);
  }
  if (line.output) return w >= 0 && kWires[w].output ? pins_[offset] : line.level;
  if (w < 0 || kWires[w].output) return false;
  if (cable_.floats(kWires[w].pin)) return line.pull != Pull::down;
  return cable_.level(kWires[w].pin);
}

}  // namespace k55::standin
