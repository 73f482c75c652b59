#include "standin/gpio_model.h"

#include <linux/gpio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace k55::standin {

namespace {

constexpr const char* kChipName = "gpiochip0";
constexpr const char* kChipLabel = "k55 stand-in";

// The flags the request gives line i: the last attribute that names it, else the default.
uint64_t flags_of(const gpio_v2_line_config& config, int i) {
  uint64_t flags = config.flags;
  for (uint32_t a = 0; a < config.num_attrs && a < GPIO_V2_LINE_NUM_ATTRS_MAX; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && (attr.mask >> i & 1)) flags = attr.attr.flags;
  }
  return flags;
}

bool output_value(const gpio_v2_line_config& config, int i) {
  bool value = false;
  for (uint32_t a = 0; a < config.num_attrs && a < GPIO_V2_LINE_NUM_ATTRS_MAX; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && (attr.mask >> i & 1))
      value = (attr.attr.values >> i & 1) != 0;
  }
  return value;
}

}  // namespace

GpioModel::GpioModel(CableSide& cable, const GpioWiring& wiring)
    : cable_(cable), wire_of_(kLines, -1), lines_(kLines) {
  for (int w = 0; w < kWireCount; ++w) {
    if (wiring[w] >= kLines) continue;
    wire_of_[wiring[w]] = w;
    if (!kWires[w].output()) continue;
    lines_[wiring[w]].level = rest_level(kWires[w].wire);
    cable_.drive(kWires[w].pin, lines_[wiring[w]].level);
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

void GpioModel::release(int id) {
  const auto it = requests_.find(id);
  if (it == requests_.end()) return;
  for (const uint32_t line : it->second.offsets) {
    lines_[line].consumer.clear();
    lines_[line].request = -1;
  }
  requests_.erase(it);
}

bool GpioModel::held() const {
  return !requests_.empty();
}

bool GpioModel::driven(int pin) const {
  for (uint32_t line = 0; line < kLines; ++line) {
    const int w = wire_of_[line];
    if (w >= 0 && kWires[w].output() && kWires[w].pin == pin) return lines_[line].level;
  }
  return false;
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
      std::strncpy(info.label, kChipLabel, sizeof info.label - 1);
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

int GpioModel::request_lines(int client, uint8_t* arg) {
  gpio_v2_line_request req;
  std::memcpy(&req, arg, sizeof req);
  if (req.num_lines == 0 || req.num_lines > GPIO_V2_LINES_MAX) return -EINVAL;
  for (uint32_t i = 0; i < req.num_lines; ++i) {
    if (req.offsets[i] >= kLines) return -EINVAL;
    for (uint32_t j = 0; j < i; ++j)
      if (req.offsets[j] == req.offsets[i]) return -EINVAL;
  }
  for (uint32_t i = 0; i < req.num_lines; ++i)
    if (!lines_[req.offsets[i]].consumer.empty()) return -EBUSY;
  const int id = next_request_++;
  Request& made = requests_[id];
  made.maker = client;
  const std::string consumer(req.consumer, strnlen(req.consumer, sizeof req.consumer));
  for (uint32_t i = 0; i < req.num_lines; ++i) {
    const uint32_t offset = req.offsets[i];
    made.offsets.push_back(offset);
    LineState& line = lines_[offset];
    line.consumer = consumer.empty() ? "?" : consumer;
    line.request = id;
    line.output = (flags_of(req.config, static_cast<int>(i)) & GPIO_V2_LINE_FLAG_OUTPUT) != 0;
    if (line.output) set(offset, output_value(req.config, static_cast<int>(i)));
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

int GpioModel::line_ioctl(Request& req, unsigned long request, uint8_t* arg) {
  gpio_v2_line_values values;
  if (request != GPIO_V2_LINE_SET_VALUES_IOCTL && request != GPIO_V2_LINE_GET_VALUES_IOCTL)
    return -EINVAL;
  std::memcpy(&values, arg, sizeof values);
  if (values.mask == 0 || (req.offsets.size() < 64 && (values.mask >> req.offsets.size()) != 0))
    return -EINVAL;
  if (request == GPIO_V2_LINE_SET_VALUES_IOCTL) {
    for (size_t i = 0; i < req.offsets.size(); ++i)
      if ((values.mask >> i & 1) && !lines_[req.offsets[i]].output) return -EPERM;
    for (size_t i = 0; i < req.offsets.size(); ++i)
      if (values.mask >> i & 1) set(req.offsets[i], (values.bits >> i & 1) != 0);
    return 0;
  }
  values.bits = 0;
  for (size_t i = 0; i < req.offsets.size(); ++i)
    if ((values.mask >> i & 1) && get(req.offsets[i])) values.bits |= uint64_t{1} << i;
  std::memcpy(arg, &values, sizeof values);
  return 0;
}

void GpioModel::set(uint32_t offset, bool level) {
  LineState& line = lines_[offset];
  if (line.level == level) return;
  line.level = level;
  const int w = wire_of_[offset];
  if (w >= 0 && kWires[w].output()) cable_.drive(kWires[w].pin, level);
}

// An input reads its wire's pin; a line wired to nothing reads low.
bool GpioModel::get(uint32_t offset) {
  const LineState& line = lines_[offset];
  if (line.output) return line.level;
  const int w = wire_of_[offset];
  return w >= 0 && !kWires[w].output() && cable_.level(kWires[w].pin);
}

}  // namespace k55::standin
