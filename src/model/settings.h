// The one description of every setting of the configuration record: its
// record member, its name in k55tool, its screen label and field, the kind
// and range of what it takes, and its place in the image and the arrays.
// k55tool lists and changes the settings from it; the field map, the byte
// names and the codec are checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/mode.h"
#include "model/record.h"

namespace k55 {

// The characters a typed setting takes.
enum class Chars : uint8_t {
  decimal,    // '0' to '9'
  hex,        // '0' to '9', 'A' to 'F'
  frequency,  // '0' to '9', '.', blank
  model,      // '0' to '9', 'A' to 'E', blank
};

// A place of a setting in the pager's memories: image byte `index` (array
// 0), the bits of `mask`; or cell `index` of array 1 to 3.
struct Spot {
  int array;
  int index;
  uint8_t mask = 0xFF;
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
  // The editor's field: mode and submode (the address or folder); no mode
  // for a setting never shown.
  std::optional<Mode> mode;
  int submode = 0;
  // Where the encoder puts it; a folder's length and state move the call
  // numbers of every later folder too, and the baud rate sets a cell of the
  // receive time.
  std::vector<Spot> spots;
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

}  // namespace k55
