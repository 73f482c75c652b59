/*
 * Turns a comma-separated text into a GpioWiring, working from left to right and stopping at the
 * first entry that does not fit, with a message for the operator. parse_wiring cuts out the
 * entries, parse_entry takes each name as a wire and failing that as a setting, and parse_wire and
 * parse_setting record the result in the shared Parse. The pin syntax comes in through PinNaming,
 * so line numbers and pin names obey the same rules. Missing wires are looked for last, once every
 * entry has been read.
 */
#include "link/gpio_wiring.h"

#include <charconv>

#include "model/shown.h"

namespace k55 {

namespace {

// Marks a wire not yet given. It is refused as a line number, since a wire set to it would still
// look unset.
constexpr uint32_t kNoLine = UINT32_MAX;
constexpr std::string_view kBiasSuffix = "_bias";

// The order of these names and of kBiasNames must follow Drive and Bias, as an index is cast to
// the enum and back.
constexpr const char* kDriveNames[] = {"push-pull", "open-drain"};
constexpr const char* kBiasNames[] = {"as-is", "disabled", "pull-up", "pull-down"};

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
  // The whole text must be used up, so "17x" is refused; from_chars itself turns down a sign, a
  // leading space or a number too big for 32 bits.
  return ec == std::errc() && end == text.data() + text.size() && *line != kNoLine;
}

std::string line_name(uint32_t line) {
  return "line " + std::to_string(line);
}

constexpr PinNaming kGpioLines = {"WIRE=LINE", "a line number", parse_line, line_name};

// The index of `value` among `names`, -1 when it is none of them.
template <size_t N>
int named(const char* const (&names)[N], std::string_view value) {
  for (size_t i = 0; i < N; ++i) {
    if (value == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// For kBiasNames this gives "as-is, disabled, pull-up or pull-down".
template <size_t N>
std::string choices(const char* const (&names)[N]) {
  std::string text;
  for (size_t i = 0; i < N; ++i) {
    text += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + names[i];
  }
  return text;
}

// What parsing has seen so far: the wiring, and which settings were given.
struct Parse {
  const PinNaming& naming;
  GpioWiring wiring;
  // Needed because the wiring starts with a valid drive and valid biases, so a repeat cannot be
  // told from the values, as it can for a line still at kNoLine.
  bool drive_given = false;
  std::array<bool, kWireCount> bias_given{};
};

// sda_drive=... or WIRE_bias=...; false, with *error, when `name` is
// neither or its value does not fit. *known tells whether it was one of them.
bool parse_setting(Parse& p, std::string_view name, std::string_view value, bool* known,
                   std::string* error) {
  const std::string entry = std::string(name) + "=" + std::string(value);
  *known = true;
  if (name == "sda_drive") {
    const int drive = named(kDriveNames, value);
    if (drive < 0) {
      *error = shown(entry) + ": not a drive (" + choices(kDriveNames) + ")";
      return false;
    }
    if (p.drive_given) {
      *error = "sda_drive is given twice";
      return false;
    }
    p.drive_given = true;
    p.wiring.sda_drive = static_cast<Drive>(drive);
    return true;
  }
  // The name must be longer than the suffix, so "_bias" alone is no setting; "power_bias" leaves
  // its first 10 - 5 = 5 characters, "power".
  const bool bias_name = name.size() > kBiasSuffix.size() && name.ends_with(kBiasSuffix);
  const int wire = bias_name ? wire_named(name.substr(0, name.size() - kBiasSuffix.size())) : -1;
  // The one failure that clears *known: parse_entry then writes its own "no wire called" message,
  // while for the others it keeps the reason given here.
  if (wire < 0) {
    *known = false;
    return false;
  }
  if (kWires[wire].output) {
    *error = shown(name) + ": only an input has a bias (sda_in, power, read_data)";
    return false;
  }
  const int bias = named(kBiasNames, value);
  if (bias < 0) {
    *error = shown(entry) + ": not a bias (" + choices(kBiasNames) + ")";
    return false;
  }
  if (p.bias_given[wire]) {
    *error = shown(name) + " is given twice";
    return false;
  }
  p.bias_given[wire] = true;
  p.wiring.bias[wire] = static_cast<Bias>(bias);
  return true;
}

bool parse_wire(Parse& p, int wire, std::string_view entry, std::string_view value,
                std::string* error) {
  uint32_t line = 0;
  if (!p.naming.parse(value, &line) || line == kNoLine) {
    *error = shown(entry) + ": not " + p.naming.what;
    return false;
  }
  std::array<uint32_t, kWireCount>& lines = p.wiring.lines;
  // Checked before the search below, or "scl=27,scl=27" would be reported as one line given to
  // both scl and scl.
  if (lines[wire] != kNoLine) {
    *error = std::string(kWires[wire].name) + " is given twice";
    return false;
  }
  for (int other = 0; other < kWireCount; ++other) {
    // Wires not yet given hold kNoLine, which `line` cannot be by now, so they never match.
    if (lines[other] == line) {
      *error = p.naming.name(line) + " is given to both " + kWires[other].name + " and " +
               kWires[wire].name;
      return false;
    }
  }
  lines[wire] = line;
  return true;
}

bool parse_entry(Parse& p, std::string_view entry, std::string* error) {
  const size_t eq = entry.find('=');
  if (eq == std::string_view::npos) {
    *error = "\"" + shown(entry) + "\" is not " + p.naming.form;
    return false;
  }
  const std::string_view name = entry.substr(0, eq);
  const std::string_view value = entry.substr(eq + 1);
  if (const int wire = wire_named(name); wire >= 0) return parse_wire(p, wire, entry, value, error);
  bool known = false;
  if (parse_setting(p, name, value, &known, error)) return true;
  if (!known) {
    *error = "no wire called \"" + shown(name) + "\" (the wires are " + all_names() +
             "; the settings sda_drive and WIRE_bias for an input)";
  }
  return false;
}

}  // namespace

bool on_default_lines(const GpioWiring& wiring) {
  std::string error;
  // The result is used unchecked, so kDefaultGpioWiring must stay a text that parses.
  return wiring.lines == parse_gpio_wiring(kDefaultGpioWiring, &error)->lines;
}

const char* drive_name(Drive drive) {
  return kDriveNames[static_cast<int>(drive)];
}

const char* bias_name(Bias bias) {
  return kBiasNames[static_cast<int>(bias)];
}

std::optional<GpioWiring> parse_gpio_wiring(std::string_view text, std::string* error) {
  return parse_wiring(text, kGpioLines, error);
}

std::optional<GpioWiring> parse_wiring(std::string_view text, const PinNaming& naming,
                                       std::string* error) {
  Parse p{naming, {}, false, {}};
  p.wiring.lines.fill(kNoLine);
  if (text.starts_with(',')) text.remove_prefix(1);
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    // After a trailing comma nothing is left and the loop ends, whereas a doubled comma yields an
    // empty entry, which parse_entry refuses for want of an '='.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (!parse_entry(p, entry, error)) return std::nullopt;
  }
  std::string missing;
  for (int i = 0; i < kWireCount; ++i) {
    if (p.wiring.lines[i] == kNoLine) {
      missing += std::string(missing.empty() ? "" : ", ") + kWires[i].name;
    }
  }
  if (!missing.empty()) {
    *error = "no line for " + missing;
    return std::nullopt;
  }
  return p.wiring;
}

std::optional<GpioWiring> gpio_wiring_from(const char* value, std::string* error) {
  const bool given = value != nullptr && *value != '\0';
  std::optional<GpioWiring> wiring = parse_gpio_wiring(given ? value : kDefaultGpioWiring, error);
  // The parser does not know where its text came from, so the variable's name is put in front
  // here.
  if (!wiring) *error = "K55EEDI_GPIO: " + *error;
  return wiring;
}

}  // namespace k55
