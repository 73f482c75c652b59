#include "editor/fieldedit.h"

#include <cstring>
#include <string>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/validate.h"
#include "console/drawing.h"
#include "console/keys.h"
#include "editor/fieldmap.h"
#include "editor/folders.h"
#include "editor/pages.h"
#include "programme/system.h"

namespace k55 {

namespace {

bool is_white(uint8_t ch) {
  return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20;
}
bool is_decimal(uint8_t ch) {
  return ch >= '0' && ch <= '9';
}
bool is_hex(uint8_t ch) {
  return is_decimal(ch) || (ch >= 'A' && ch <= 'F');
}

int folder_length(const Record& rec, int f) {
  return decimal_value(rec.pubbox[f].length, 2);
}

// Shows a typed field from its first character.
void show(System& sys, Mode mode) {
  const Place p = field_place(mode, sys.ed.submode, 0);
  sys.screen().move(p.col, p.row);
  sys.screen().write(field_of(sys.rec, mode, sys.ed.submode).text);
}

// Sets a typed field to a whole text of its width and shows it.
void redraw(System& sys, Mode mode, const char* text) {
  char* field = field_of(sys.rec, mode, sys.ed.submode).text;
  std::memcpy(field, text, std::strlen(text));
  show(sys, mode);
}

// Whether a key goes into a typed field of these characters.
bool takes(Chars chars, uint16_t keycode) {
  const uint8_t ch = keycode & 0xFF;
  switch (chars) {
    case Chars::decimal:
      return is_decimal(ch);
    case Chars::hex:
      return is_hex(ch);
    case Chars::frequency:
      return is_decimal(ch) || keycode == key::Space || keycode == key::FullStop;
    default:
      return false;
  }
}

void input_here(System& sys) {
  EditorState& ed = sys.ed;
  const Field f = field_of(sys.rec, ed.mode, ed.submode);
  inputdigit(sys, f.text + ed.digit, &ed.digit, f.width - 1);
}

// Folder Active: a folder switches only when every folder before it is
// active, and is activated only with a length that fits the total of 100.
void toggle_folder(System& sys) {
  Record& rec = sys.rec;
  const int f = sys.ed.submode;
  int s = 0;
  for (int i = 0; i < f; ++i) {
    if (rec.pubbox[i].active != 0) return;
    s += folder_length(rec, i);
  }
  if (rec.pubbox[f].active != 0) {
    const int length = folder_length(rec, f);
    if (s + length > 100) {
      // No room left, or already too much before it (data read or loaded): stays inactive.
      const int r = 100 - s;
      if (r > 0) {
        dadp_pboxlength(rec, static_cast<uint8_t>(r), static_cast<uint8_t>(f));
        rec.pubbox[f].active = 0;
      }
    } else if (length != 0) {
      rec.pubbox[f].active = 0;
    }
  } else {
    inact_hafterpbox(rec, static_cast<uint8_t>(f));
  }
  correct_pboxlength(sys);
}

void white_space(System& sys) {
  EditorState& ed = sys.ed;
  color(sys.con, 0);
  if (ed.mode == Mode::FolderActive) {
    toggle_folder(sys);
  } else {
    const Field f = field_of(sys.rec, ed.mode, ed.submode);
    if (f.value != nullptr) {
      toggledata(f.value, f.highest);
      locate(sys);
      sys.screen().write(f.texts[*f.value]);
    }
  }
  color(sys.con, 1);
}

// Every entry from the first character starts from the lowest value (000);
// above the highest (255) it starts again.
void lcd_hold_time(System& sys) {
  EditorState& ed = sys.ed;
  const std::string lowest = limit_text(kLcdHoldTimeLimits.low, 3);
  if (ed.digit == 0) {
    redraw(sys, Mode::LcdHoldTime, lowest.c_str());
    locate(sys);
  }
  input_here(sys);
  if (dpda_lcdholdtime(sys.rec.lcdholdtime, 3) > kLcdHoldTimeLimits.high) {
    ed.digit = 0;
    redraw(sys, Mode::LcdHoldTime, lowest.c_str());
  }
}

// The first digit typed is clamped with the old second digit beside it.
void lcd_contrast_base(System& sys) {
  EditorState& ed = sys.ed;
  char* base = sys.rec.lcdcontbase;
  const Limits limits = kLcdContBaseLimits;
  const std::string low = limit_text(limits.low, 2);
  const std::string high = limit_text(limits.high, 2);
  input_here(sys);
  if (ed.digit == 1) {
    const int v = decimal_value(base, 2);
    if (v < limits.low) std::memcpy(base, low.data(), 2);
    if (v > limits.high) std::memcpy(base, high.data(), 2);
    show(sys, Mode::LcdContBase);
    locate(sys);
  }
  const int v = decimal_value(base, 2);
  if (v > limits.high) {
    ed.digit = 0;
    redraw(sys, Mode::LcdContBase, high.c_str());
  } else if (v < limits.low) {
    ed.digit = 0;
    redraw(sys, Mode::LcdContBase, low.c_str());
  }
}

// A character typed into the field under the cursor; after its last
// character a pager number goes on to the next address, a folder title to
// the next folder, a message tone to the next submode.
void typed_key(System& sys) {
  EditorState& ed = sys.ed;
  switch (ed.mode) {
    case Mode::LcdHoldTime:
      lcd_hold_time(sys);
      return;
    case Mode::LcdContBase:
      lcd_contrast_base(sys);
      return;
    default:
      break;
  }
  input_here(sys);
  if (ed.digit != 0) return;
  switch (ed.mode) {
    case Mode::Pn:
    case Mode::MsgToneA:
    case Mode::MsgToneC:
    case Mode::MsgToneB:
    case Mode::MsgToneD:
      ror_smoddig(&ed.submode, 3, 'R');
      break;
    case Mode::FolderTitle:
      ror_smoddig(&ed.submode, 11, 'R');
      break;
    case Mode::FolderLength:
      correct_pboxlength(sys);
      color(sys.con, 1);
      break;
    default:
      break;
  }
}

}  // namespace

void setconfig(System& sys) {
  EditorState& ed = sys.ed;
  const uint8_t ch = ed.keycode & 0xFF;
  if (is_white(ch)) white_space(sys);
  const Field f = field_of(sys.rec, ed.mode, ed.submode);
  if (f.text != nullptr && takes(f.chars, ed.keycode)) typed_key(sys);
  locate(sys);
  ed.work = Work::Navigation;
}

// A value outside the table also steps back to 0.
void toggledata(uint8_t* data, uint8_t maxdata) {
  *data = *data >= maxdata ? 0 : *data + 1;
}

void ror_smoddig(uint8_t* smoddig, uint8_t maxlength, uint8_t leftright) {
  if (leftright == 'R') {
    *smoddig = *smoddig >= maxlength ? 0 : *smoddig + 1;
  } else if (leftright == 'L') {
    *smoddig = *smoddig == 0 ? maxlength : *smoddig - 1;
  }
}

void inputdigit(System& sys, char* data, uint8_t* dig, int maxdigit) {
  const char ch = static_cast<char>(sys.ed.keycode & 0xFF);
  *data = ch;
  sys.screen().put(static_cast<uint8_t>(ch));
  ror_smoddig(dig, static_cast<uint8_t>(maxdigit), 'R');
}

}  // namespace k55
