#include "link/gpio_wiring.h"

#include <charconv>

namespace k55 {

namespace {

constexpr uint32_t kNoLine = UINT32_MAX;

int wire_named(std::string_view name) {
  for (int i = 0; i < kWireCount; ++i) {
    if (name == kWires[i].name) return i;
  }
  return -1;
}

std::string all_names() {
  std::string names;
  for (const WireDef& def : kWires) names += std::string(names.empty() ? "" : ", ") + def.name;
  return names;
}

bool parse_line(std::string_view text, uint32_t* line) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *line);
  return ec == std::errc() && end == text.data() + text.size() && *line != kNoLine;
}

}  // namespace

std::optional<GpioWiring> parse_gpio_wiring(std::string_view text, std::string* error) {
  GpioWiring wiring;
  wiring.fill(kNoLine);
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      *error = "\"" + std::string(entry) + "\" is not WIRE=LINE";
      return std::nullopt;
    }
    const std::string_view name = entry.substr(0, eq);
    const int wire = wire_named(name);
    if (wire < 0) {
      *error = "no wire called \"" + std::string(name) + "\" (the wires are " + all_names() + ")";
      return std::nullopt;
    }
    uint32_t line = 0;
    if (!parse_line(entry.substr(eq + 1), &line)) {
      *error = std::string(entry) + ": not a line number";
      return std::nullopt;
    }
    if (wiring[wire] != kNoLine) {
      *error = std::string(kWires[wire].name) + " is given twice";
      return std::nullopt;
    }
    for (int other = 0; other < kWireCount; ++other) {
      if (wiring[other] == line) {
        *error = "line " + std::to_string(line) + " is given to both " + kWires[other].name +
                 " and " + kWires[wire].name;
        return std::nullopt;
      }
    }
    wiring[wire] = line;
  }
  std::string missing;
  for (int i = 0; i < kWireCount; ++i) {
    if (wiring[i] == kNoLine) missing += std::string(missing.empty() ? "" : ", ") + kWires[i].name;
  }
  if (!missing.empty()) {
    *error = "no line for " + missing;
    return std::nullopt;
  }
  return wiring;
}

std::optional<GpioWiring> gpio_wiring_from(const char* value, std::string* error) {
  const bool given = value != nullptr && *value != '\0';
  std::optional<GpioWiring> wiring = parse_gpio_wiring(given ? value : kDefaultGpioWiring, error);
  if (!wiring) *error = "K55EEDI_GPIO: " + *error;
  return wiring;
}

}  // namespace k55
