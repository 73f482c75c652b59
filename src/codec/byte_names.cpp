#include "codec/byte_names.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/array3.h"
#include "model/settings.h"

namespace k55 {

namespace {

constexpr const char* kCarried = "not interpreted";

// Every setting with its places; only their labels and places are read, so
// they may stand for any record.
const std::vector<Setting>& all_settings() {
  static Record any;
  static const std::vector<Setting> all = settings_of(any);
  return all;
}

bool at(const Spot& p, int array, int index) {
  return p.array == array && p.index == index;
}

// The label of the setting that holds bit `bit` of image byte `byte`; empty
// when no setting holds it.
std::string holder_of_bit(int byte, int bit) {
  for (const Setting& s : all_settings())
    for (const Spot& p : s.spots)
      if (!p.shared && at(p, 0, byte) && (p.mask >> bit & 1) != 0) return s.label;
  return {};
}

// The call numbers of the folders, which their lengths and states set
// together.
std::string call_number(int byte) {
  const int k = (byte - folder_first_byte(0)) / 2;
  return scope_label(Scope::folder, k) +
         (byte == folder_first_byte(k) ? "first call number" : "last call number");
}

// The names of the bits of `mask` of image byte 0 to 127, each once, lowest
// bit first.
std::vector<std::string> names_in_byte(int byte, uint8_t mask) {
  if (byte < 0 || byte > 127) return {};
  if (byte >= folder_first_byte(0) && byte <= folder_last_byte(11)) return {call_number(byte)};
  if (byte == 112) return {"head character chihead"};
  if (byte == 113) return {"head character enghead"};
  if (byte == 114) return {"head character clrhead"};
  if (byte == 127) return {"Checksum"};
  std::vector<std::string> names;
  for (int bit = 0; bit < 8; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    std::string name = holder_of_bit(byte, bit);
    if (name.empty()) name = kCarried;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The frame of a pair of pager numbers: the addresses whose numbers share
// the cell, "PN frame of addresses 1 and 2".
std::string frame_cell(int cell) {
  std::vector<int> addresses;
  for (const Setting& s : all_settings())
    for (const Spot& p : s.spots)
      if (p.shared && at(p, 3, cell) && s.key.ends_with(".pn")) addresses.push_back(s.submode + 1);
  if (addresses.size() != 2) return {};
  return "PN frame of addresses " + std::to_string(addresses[0]) + " and " +
         std::to_string(addresses[1]);
}

std::string cell_name(int array, int cell) {
  if (array == 3) {
    const int fixed = fixed_cell3(cell);
    if (fixed >= 0) return "fixed cell (" + std::to_string(fixed) + ")";
  }
  for (const Setting& s : all_settings())
    for (const Spot& p : s.spots)
      if (!p.shared && at(p, array, cell)) return s.label;
  const std::string frame = frame_cell(cell);
  return frame.empty() ? kCarried : frame;
}

std::string hex2(uint8_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

}  // namespace

std::string setting_of_byte(int byte) {
  return joined(names_in_byte(byte, 0xFF));
}

std::string setting_of_bits(int byte, uint8_t mask) {
  return joined(names_in_byte(byte, mask));
}

std::string setting_of_cell(int array, int cell) {
  if (cell < 0 || cell > 37 || array < 1 || array > 3) return {};
  return cell_name(array, cell);
}

std::string describe_byte_difference(int byte, uint8_t wrote, uint8_t read, Sides sides) {
  const uint8_t differ = static_cast<uint8_t>(wrote ^ read);
  const std::string what = differ != 0 ? setting_of_bits(byte, differ) : setting_of_byte(byte);
  return what + " (EEPROM byte " + std::to_string(byte) + "): " + sides.out + " " + hex2(wrote) +
         ", " + sides.in + " " + hex2(read);
}

std::string describe_cell_difference(int array, int cell, uint8_t wrote, uint8_t read,
                                     Sides sides) {
  return setting_of_cell(array, cell) + " (array " + std::to_string(array) + " cell " +
         std::to_string(cell) + "): " + sides.out + " " + std::to_string(wrote) + ", " + sides.in +
         " " + std::to_string(read);
}

std::string describe_difference(const Images& img, Sides sides) {
  for (int b = 0; b < 128; ++b) {
    if (img.databufout[b] != img.databufin[b])
      return describe_byte_difference(b, img.databufout[b], img.databufin[b], sides);
  }
  for (int a = 1; a <= 3; ++a) {
    for (int c = 0; c < 38; ++c) {
      if (warray(img, a)[c] != rarray(img, a)[c])
        return describe_cell_difference(a, c, warray(img, a)[c], rarray(img, a)[c], sides);
    }
  }
  return {};
}

}  // namespace k55
