// The settings of a configuration record as the tool lists and changes them:
// each by its record name (address[0].pn, baudrate) and its screen label,
// and the bytes and cells of the read side that the programme carries
// without interpreting them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/images.h"
#include "model/record.h"

namespace k55 {

// The characters a typed setting takes.
enum class Chars : uint8_t {
  decimal,    // '0' to '9'
  hex,        // '0' to '9', 'A' to 'F'
  frequency,  // '0' to '9', '.', blank
  model,      // '0' to '9', 'A' to 'E', blank
};

struct Setting {
  std::string key;    // the record's name: address[0].pn, pubbox[3].length, baudrate
  std::string label;  // as the screens label it: "Address 1 PN", "Baud rate"
  // A typed setting: its text field of `width` characters.
  char* text = nullptr;
  int width = 0;
  Chars chars = Chars::decimal;
  // A choice setting: its value, with the table it is shown from (none for
  // the settings the screens never show).
  uint8_t* value = nullptr;
  const char* const* texts = nullptr;
  int count = 0;
  bool editable = true;  // the editor changes it
};

// Every setting that decoding sets, page 1 then page 2 in screen order, then
// those never shown (not editable).
std::vector<Setting> settings_of(Record& rec);
// The setting of `key`; nullopt for a name that is no setting.
std::optional<Setting> find_setting(Record& rec, const std::string& key);

// The value as the screen shows it: the text as stored, a table text without
// its padding blanks; a value outside its table as its number.
std::string shown_value(const Setting& s);
// For a pager number, its frame (number & 7); -1 for other settings.
int frame_of(const Setting& s);

// One uninterpreted byte, bit group or cell of the read side.
struct Carried {
  std::string name;  // "byte 30 bits 7-4", "array 3 cell 23"
  uint32_t value;    // the bits moved down to bit 0
  int digits;        // hexadecimal digits to show
};
std::vector<Carried> carried_of(const Images& img);
std::string hex(uint32_t value, int digits);

}  // namespace k55
