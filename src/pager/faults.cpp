/*
 * Turns a comma-separated list of names into the flags of a Faults value. Each piece is trimmed
 * and looked up in one table, which also supplies the valid names for the error message, so a new
 * entry there serves both.
 */
#include "model/shown.h"
#include "pager/virtual_pager.h"

namespace k55::pager {

namespace {

struct FaultName {
  const char* name;
  bool Faults::*flag;
};

constexpr FaultName kFaultNames[] = {
    {"nopower", &Faults::nopower},
    {"noeeprom", &Faults::noeeprom},
    {"eeprom-readonly", &Faults::eeprom_readonly},
    {"no5001", &Faults::no5001},
    {"5001-readonly", &Faults::readonly5001},
    {"flip", &Faults::flip},
    {"unseated", &Faults::unseated},
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool set_fault(Faults& faults, std::string_view name) {
  for (const FaultName& fault : kFaultNames) {
    if (name != fault.name) continue;
    faults.*fault.flag = true;
    return true;
  }
  return false;
}

std::string valid_names() {
  std::string names;
  for (const FaultName& fault : kFaultNames) {
    if (!names.empty()) names += ", ";
    names += fault.name;
  }
  return names;
}

}  // namespace

std::optional<Faults> Faults::parse(std::string_view text, std::string* error) {
  Faults faults;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view name = trim(text.substr(0, comma));
    // The last piece has no comma: substr above took all that was left, and the empty view ends
    // the loop.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // Empty pieces are skipped, so "flip,, unseated" sets two flags; a repeated name changes
    // nothing more.
    if (name.empty() || set_fault(faults, name)) continue;
    if (error != nullptr)
      *error = "unknown pager fault \"" + shown(name) + "\" (valid: " + valid_names() + ")";
    // One unknown name rejects the whole list, including flags already set.
    return std::nullopt;
  }
  return faults;
}

}  // namespace k55::pager
