#include "console/keymap.h"

#include <array>

namespace k55 {

namespace {

// US-layout scan code of the key that gives each ASCII byte, 0 where no key
// gives it. Control bytes are Ctrl with the letter's key; 0x08, 0x09, 0x0D and
// 0x1B are the Backspace, Tab, Enter and Esc keys themselves, as a terminal
// sends them for both. 0x7F is what most terminals send for Backspace.
// clang-format off
constexpr std::array<uint8_t, 128> kScanCodes = {
    // 0x00-0x0F: Ctrl+@, Ctrl+A..G, Backspace, Tab, Ctrl+J..L, Enter, Ctrl+N, Ctrl+O
    0x00, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    // 0x10-0x1F: Ctrl+P..Z, Esc, Ctrl+\, Ctrl+], Ctrl+^, Ctrl+_
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    // 0x20-0x2F:  space ! " # $ % & ' ( ) * + , - . /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    // 0x30-0x3F: 0 1 2 3 4 5 6 7 8 9 : ; < = > ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // 0x40-0x4F: @ A B C D E F G H I J K L M N O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // 0x50-0x5F: P Q R S T U V W X Y Z [ \ ] ^ _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // 0x60-0x6F: ` a b c d e f g h i j k l m n o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // 0x70-0x7F: p q r s t u v w x y z { | } ~ DEL (Backspace)
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
// clang-format on

struct SequenceWord {
  std::string_view seq;
  uint16_t word;
};

// The sequences of xterm, tmux, screen, rxvt and the Linux console, in plain form.
constexpr std::array<SequenceWord, 58> kSequences = {{
    // Cursor keys, normal and application mode.
    {"\x1b[A", 0x4800},
    {"\x1b[B", 0x5000},
    {"\x1b[C", 0x4D00},
    {"\x1b[D", 0x4B00},
    {"\x1bOA", 0x4800},
    {"\x1bOB", 0x5000},
    {"\x1bOC", 0x4D00},
    {"\x1bOD", 0x4B00},
    {"\x1b[H", 0x4700},
    {"\x1b[F", 0x4F00},
    {"\x1bOH", 0x4700},
    {"\x1bOF", 0x4F00},
    // Editing keys: VT220 numbers; rxvt sends 7 and 8 for Home and End.
    {"\x1b[1~", 0x4700},
    {"\x1b[2~", 0x5200},
    {"\x1b[3~", 0x5300},
    {"\x1b[4~", 0x4F00},
    {"\x1b[5~", 0x4900},
    {"\x1b[6~", 0x5100},
    {"\x1b[7~", 0x4700},
    {"\x1b[8~", 0x4F00},
    // F1 to F4: SS3 (xterm), VT220 numbers (rxvt, PuTTY), CSI with modifiers (xterm).
    {"\x1bOP", 0x3B00},
    {"\x1bOQ", 0x3C00},
    {"\x1bOR", 0x3D00},
    {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00},
    {"\x1b[12~", 0x3C00},
    {"\x1b[13~", 0x3D00},
    {"\x1b[14~", 0x3E00},
    {"\x1b[P", 0x3B00},
    {"\x1b[Q", 0x3C00},
    {"\x1b[R", 0x3D00},
    {"\x1b[S", 0x3E00},
    // F5 to F12.
    {"\x1b[15~", 0x3F00},
    {"\x1b[17~", 0x4000},
    {"\x1b[18~", 0x4100},
    {"\x1b[19~", 0x4200},
    {"\x1b[20~", 0x4300},
    {"\x1b[21~", 0x4400},
    {"\x1b[23~", 0x8500},
    {"\x1b[24~", 0x8600},
    // Linux console F1 to F5.
    {"\x1b[[A", 0x3B00},
    {"\x1b[[B", 0x3C00},
    {"\x1b[[C", 0x3D00},
    {"\x1b[[D", 0x3E00},
    {"\x1b[[E", 0x3F00},
    // Shift+Tab.
    {"\x1b[Z", 0x0F00},
    // Numeric keypad in application mode: digits with their keypad scan codes, Enter as Enter.
    {"\x1bOp", 0x5230},
    {"\x1bOq", 0x4F31},
    {"\x1bOr", 0x5032},
    {"\x1bOs", 0x5133},
    {"\x1bOt", 0x4B34},
    {"\x1bOu", 0x4C35},
    {"\x1bOv", 0x4D36},
    {"\x1bOw", 0x4737},
    {"\x1bOx", 0x4838},
    {"\x1bOy", 0x4939},
    {"\x1bOn", 0x532E},
    {"\x1bOM", 0x1C0D},
}};

constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kBackspaceChar = 0x08;

}  // namespace

uint16_t ascii_key_word(uint8_t ch) {
  if (ch >= kScanCodes.size() || kScanCodes[ch] == 0) return 0;
  uint8_t c = ch == kDel ? kBackspaceChar : ch;
  return static_cast<uint16_t>(kScanCodes[ch] << 8 | c);
}

uint16_t alt_key_word(uint8_t ch) {
  // Alt with a digit row key has codes of its own, 0x78 to 0x83.
  if (ch >= '1' && ch <= '9') return static_cast<uint16_t>((0x78 + ch - '1') << 8);
  if (ch == '0') return 0x8100;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  if (ch < 0x21 || ch > 0x7E) return 0;
  return static_cast<uint16_t>(kScanCodes[ch] << 8);
}

std::optional<uint16_t> sequence_key_word(std::string_view seq) {
  for (const SequenceWord& s : kSequences) {
    if (s.seq == seq) return s.word;
  }
  return std::nullopt;
}

}  // namespace k55
