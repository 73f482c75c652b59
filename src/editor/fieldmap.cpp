#include "editor/fieldmap.h"

#include "programme/system.h"

namespace k55 {

namespace {

// Page 2: where each field starts, in the order of the modes.
constexpr Place kPage2[index_of(kLastMode) + 1] = {
    {23, 4},  {23, 5},  {23, 6},  {23, 7},  {23, 8},  {23, 9},  {23, 10}, {23, 11}, {23, 12},
    {23, 13}, {23, 14}, {23, 15}, {23, 16}, {23, 17}, {60, 5},  {60, 6},  {60, 7},  {60, 9},
    {60, 10}, {60, 11}, {60, 12}, {60, 13}, {60, 14}, {60, 15}, {60, 16},
};

// The column of character `digit` of a typed field; a choice has one.
int column(int first, Mode mode, int digit) {
  const SettingRow* row = row_of_field(mode);
  return first + (row != nullptr && row->text != nullptr ? digit : 0);
}

}  // namespace

Place field_place(Mode mode, int submode, int digit) {
  if (mode > kLastMode) mode = kLastMode;
  if (page_of(mode) == 2) {
    const Place& p = kPage2[index_of(mode)];
    return {column(p.col, mode, digit), p.row};
  }
  if (is_address_mode(mode)) return {column(17 + 16 * submode, mode, digit), 5 + index_of(mode)};
  // Folders 0 to 5 on rows 14 to 16, folders 6 to 11 on rows 19 to 21.
  const bool lower = submode >= 6;
  return {column(17 + 9 * (lower ? submode - 6 : submode), mode, digit),
          14 + index_of(mode) + (lower ? 5 : 0)};
}

Field field_of(Record& rec, Mode mode, int submode) {
  Field f;
  const std::optional<Setting> s = setting_of_field(rec, mode, submode);
  if (!s) return f;
  f.text = s->text;
  f.width = s->width;
  f.chars = s->chars;
  f.value = s->value;
  f.texts = s->texts;
  if (s->count > 0) f.highest = static_cast<uint8_t>(s->count - 1);
  return f;
}

void locate(System& sys) {
  const Place p = field_place(sys.ed.mode, sys.ed.submode, sys.ed.digit);
  sys.screen().move(p.col, p.row);
}

}  // namespace k55
