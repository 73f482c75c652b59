/*
 * Turns arbitrary bytes into text a message can print. shown walks the input one UTF-8 sequence at
 * a time: utf8_sequence measures and decodes it, visible judges the code point, and append_hex
 * writes out what cannot be decoded or seen.
 */
#include "model/shown.h"

#include <cstdint>

namespace k55 {

namespace {

// The length of the UTF-8 sequence `text` starts with and its code point;
// 0 when it starts with no valid sequence.
std::size_t utf8_sequence(std::string_view text, char32_t* code) {
  // Needs a non-empty text, which the loop condition in shown sees to.
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this test also keeps byte(i) below
  // within the view.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms fail here: C0 AF has the right bit pattern but decodes to 0x2F, below the 0x80
  // a two-byte sequence starts at.
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code = cp;
  return length;
}

bool visible(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return false;
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E)) return false;
  if ((cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF) return false;
  return true;
}

void append_hex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
}

}  // namespace

std::string shown(std::string_view text, std::size_t max) {
  std::string out;
  std::size_t i = 0;
  // The limit is tested before a sequence is added, so the last one may pass it: at 59 characters,
  // U+FEFF still adds its twelve, making 71.
  while (i < text.size() && out.size() < max) {
    char32_t cp = 0;
    std::size_t length = utf8_sequence(text.substr(i), &cp);
    if (length == 0) {
      append_hex(out, text.substr(i, 1));
      // Only the bad byte is skipped, so a valid sequence right behind it is still kept.
      length = 1;
    } else if (cp == U'\\') {
      out += "\\\\";
    } else if (!visible(cp)) {
      append_hex(out, text.substr(i, length));
    } else {
      out += text.substr(i, length);
    }
    i += length;
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace k55
