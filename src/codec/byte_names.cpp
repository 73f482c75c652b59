#include "codec/byte_names.h"

#include <cstdio>
#include <string>
#include <vector>

#include "codec/array3.h"

namespace k55 {

namespace {

constexpr const char* kCarried = "not interpreted";

struct Bits {
  uint8_t mask;
  std::string label;
};

std::string address_label(int k, const char* what) {
  return "Address " + std::to_string(k + 1) + " " + what;
}

std::string folder_label(int k, const char* what) {
  return "Pub. folder " + std::to_string(k) + " " + what;
}

std::vector<Bits> whole(std::string label) {
  return {{0xFF, std::move(label)}};
}

std::vector<Bits> two_byte_text(int byte) {
  static const char* const kTones[] = {"Message tone A", "Message tone B", "Message tone C",
                                       "Message tone D", "Power on tone",  "Low cell tone"};
  return whole(kTones[(byte - 14) / 2]);
}

std::vector<Bits> address_bytes(int byte) {
  const int k = byte - 35;
  return {{0x03, address_label(k, "Disp. type A")},
          {0x0C, address_label(k, "Disp. type B")},
          {0x30, address_label(k, "Disp. type C")},
          {0xC0, address_label(k, "Disp. type D")}};
}

std::vector<Bits> folder_bytes(int byte) {
  if (byte <= folder_last_byte(11)) {
    const int k = (byte - folder_first_byte(0)) / 2;
    return whole(folder_label(k, byte % 2 == 0 ? "first call number" : "last call number"));
  }
  return whole(folder_label((byte - 64) / 4, "Title"));
}

std::vector<Bits> option_bytes(int byte) {
  switch (byte) {
    case 28:
      return {{0x03, "Alert time"},
              {0x0C, "Msg. display time"},
              {0x70, "Urgent call type"},
              {0x80, "Chi. decode method"}};
    case 29:
      return whole("LCD hold time");
    case 30:
      return {{0x01, address_label(0, "Message type")},
              {0x02, address_label(1, "Message type")},
              {0x04, address_label(2, "Message type")},
              {0x08, address_label(3, "Message type")},
              {0xF0, kCarried}};
    case 33:
      return whole("LCD contrast base");
    case 34:
      return {{0x01, "Character ROM type"},
              {0x02, "Num. character set"},
              {0x04, "Remind alert"},
              {0x08, "Low cell delay"},
              {0x10, kCarried},
              {0x20, "Date format"},
              {0x40, "Menu language"},
              {0x80, kCarried}};
    case 39:
      return {{0x03, "Repeat call check"},
              {0x04, kCarried},
              {0x08, "Pub. folder mode"},
              {0x10, "Pub. call number"},
              {0xE0, kCarried}};
    default:
      return whole(kCarried);
  }
}

std::vector<Bits> settings_in_byte(int byte) {
  if (byte < 0 || byte > 127) return {};
  if (byte <= 13) return whole("Hello message");
  if (byte <= 25) return two_byte_text(byte);
  if (byte >= 35 && byte <= 38) return address_bytes(byte);
  if (byte >= folder_first_byte(0) && byte <= 111) return folder_bytes(byte);
  if (byte == 112) return whole("head character chihead");
  if (byte == 113) return whole("head character enghead");
  if (byte == 114) return whole("head character clrhead");
  if (byte >= 120 && byte <= 123) return whole("Channel frequency");
  if (byte >= 124 && byte <= 126) return whole("Model number");
  if (byte == 127) return whole("Checksum");
  return option_bytes(byte);
}

std::string joined(const std::vector<Bits>& bits, uint8_t mask) {
  std::string text;
  for (const Bits& b : bits) {
    if ((b.mask & mask) == 0 || text.find(b.label) != std::string::npos) continue;
    if (!text.empty()) text += ", ";
    text += b.label;
  }
  return text;
}

std::string array3_cell(int cell) {
  const int fixed = fixed_cell3(cell);
  if (fixed >= 0) return "fixed cell (" + std::to_string(fixed) + ")";
  switch (cell) {
    case 0:
    case 1:
    case 2:
      return "PN frame of addresses 1 and 2";
    case 3:
    case 4:
    case 5:
      return "PN frame of addresses 3 and 4";
    case 7:
      return "Baud rate";
    case 9:
    case 10:
      return "Receive time";
    case 11:
    case 12:
    case 20:
      return "Sync. delay";
    case 17:
    case 18:
      return "Call end";
    default:
      return kCarried;
  }
}

std::string hex2(uint8_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

}  // namespace

std::string setting_of_byte(int byte) {
  return joined(settings_in_byte(byte), 0xFF);
}

std::string setting_of_bits(int byte, uint8_t mask) {
  return joined(settings_in_byte(byte), mask);
}

std::string setting_of_cell(int array, int cell) {
  if (cell < 0 || cell > 37 || array < 1 || array > 3) return {};
  if (array == 3) return array3_cell(cell);
  const int first = (array - 1) * 2 + (cell >= 19 ? 1 : 0);
  const bool disable = cell == 0 || cell == 19;
  return address_label(first, disable ? "Active" : "PN");
}

std::string describe_byte_difference(int byte, uint8_t wrote, uint8_t read) {
  const uint8_t differ = static_cast<uint8_t>(wrote ^ read);
  const std::string what = differ != 0 ? setting_of_bits(byte, differ) : setting_of_byte(byte);
  return what + " (EEPROM byte " + std::to_string(byte) + "): wrote " + hex2(wrote) + ", read " +
         hex2(read);
}

std::string describe_cell_difference(int array, int cell, uint8_t wrote, uint8_t read) {
  return setting_of_cell(array, cell) + " (array " + std::to_string(array) + " cell " +
         std::to_string(cell) + "): wrote " + std::to_string(wrote) + ", read " +
         std::to_string(read);
}

std::string describe_difference(const Images& img) {
  for (int b = 0; b < 128; ++b) {
    if (img.databufout[b] != img.databufin[b])
      return describe_byte_difference(b, img.databufout[b], img.databufin[b]);
  }
  for (int a = 1; a <= 3; ++a) {
    for (int c = 0; c < 38; ++c) {
      if (warray(img, a)[c] != rarray(img, a)[c])
        return describe_cell_difference(a, c, warray(img, a)[c], rarray(img, a)[c]);
    }
  }
  return {};
}

}  // namespace k55
