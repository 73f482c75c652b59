// The one description of every setting of the configuration record: its
// record member, its name in k55tool, its screen label and field, the kind
// and range of what it takes, and its place in the image and the arrays.
// The editor's field map, the byte names and k55tool's list and help are
// read from it; the codec is checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
// 0), the bits of `mask`; or cell `index` of array 1 to 3. A shared place
// is one the setting moves but does not hold alone: the call numbers of the
// folders, the frames of the pager numbers, the baud rate's cell of the
// receive time.
struct Spot {
  int array;
  int index;
  uint8_t mask = 0xFF;
  bool shared = false;
};

// What a row of the table stands for: one setting of the record, or one
// setting of each address (0 to 3) or of each folder (0 to 11).
enum class Scope : uint8_t { record, address, folder };

// One row of the table. Its functions take the address or folder k (0 for
// a setting of the record).
struct SettingRow {
  Scope scope = Scope::record;
  const char* name = nullptr;   // the member's name: "pn", "baudrate"
  const char* label = nullptr;  // as the screens label it: "PN", "Baud rate"
  // A typed setting: its text of `width` characters ...
  char* (*text)(Record& rec, int k) = nullptr;
  int width = 0;
  Chars chars = Chars::decimal;
  // ... or a number: a choice shown from its table, or one never shown.
  uint8_t* (*value)(Record& rec, int k) = nullptr;
  const char* const* texts = nullptr;
  int count = 0;
  // The editor's field; none for a setting the screens never show, which
  // the editor and k55tool do not change.
  std::optional<Mode> mode;
  // Where the encoder puts it.
  std::vector<Spot> (*spots)(int k) = nullptr;
};

// Every row, page 1 then page 2 in screen order, then those never shown.
std::span<const SettingRow> setting_rows();
// How many settings a row stands for: 1, 4 addresses or 12 folders.
int scope_count(Scope scope);
// The record's name of the addresses or folders: "address", "pubbox";
// nothing for the record.
std::string scope_name(Scope scope);
// The number the screen gives the first address or folder: the addresses
// count from 1 (Address 1 to 4), the folders from 0 (Pub. folder 0 to 11).
int scope_first(Scope scope);
// What comes before a row's name and label for address or folder k (from
// 0), counted as the screen counts: "address[2].", "Address 2 " for k 1;
// "pubbox[3].", "Pub. folder 3 " for k 3; nothing for the record.
std::string scope_key(Scope scope, int k);
std::string scope_label(Scope scope, int k);
// The key under which journals and histories keep address k's pager number:
// "address[0].pn" for Address 1. They count from 0, as they always have, so
// that those written before read the same.
std::string pn_key(int address);

// A row's setting in one record, for address or folder k.
struct Setting {
  std::string key;    // k55tool's name: address[1].pn, pubbox[3].length, baudrate
  std::string label;  // "Address 1 PN", "Baud rate"
  char* text = nullptr;
  int width = 0;
  Chars chars = Chars::decimal;
  uint8_t* value = nullptr;
  const char* const* texts = nullptr;
  int count = 0;
  bool editable = true;  // the editor and k55tool change it
  std::optional<Mode> mode;
  int submode = 0;  // the address or folder
  std::vector<Spot> spots;
};

// The row of the editor's field `mode`; null for no field.
const SettingRow* row_of_field(Mode mode);

Setting setting_of_row(const SettingRow& row, Record& rec, int k);
// Every setting that decoding sets, in the order of the rows, each row's
// addresses or folders in turn.
std::vector<Setting> settings_of(Record& rec);
// The setting of `key`; nullopt for a name that is no setting.
std::optional<Setting> find_setting(Record& rec, const std::string& key);
// The setting of the editor's field (mode, submode); the submode counts
// round the addresses or folders, and page 2 ignores it.
std::optional<Setting> setting_of_field(Record& rec, Mode mode, int submode);
// Every name k55tool's set takes, in the order of settings_of.
std::vector<std::string> setting_keys();

// The value as the screen shows it: the text as stored, a table text without
// its padding blanks; a value outside its table as its number.
std::string shown_value(const Setting& s);
// For a pager number, its frame (number & 7); -1 for other settings.
int frame_of(const Setting& s);

}  // namespace k55
