#include "files/json_text.h"

#include <string_view>

namespace k55 {

namespace {

bool continuation(std::string_view text, size_t at, size_t n) {
  if (at + n >= text.size()) return false;
  for (size_t i = 1; i <= n; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
  return true;
}

// The length of the UTF-8 sequence that starts at `at`; 0 when none does.
size_t sequence(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF) n = 1;
  if (lead >= 0xE0 && lead <= 0xEF) n = 2;
  if (lead >= 0xF0 && lead <= 0xF4) n = 3;
  if (n == 0 || !continuation(text, at, n)) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return n + 1;
}

std::string utf8_of(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t n = byte >= 0x80 ? sequence(text, at) : 1;
    if (n > 0) {
      out.append(text.substr(at, n));
      at += n - 1;
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

Json mended(const Json& value) {
  if (value.is_string()) return utf8_of(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(mended(item));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [name, member] : value.items()) out[utf8_of(name)] = mended(member);
    return out;
  }
  return value;
}

}  // namespace

std::string json_text(const Json& value) {
  // Every string is valid once mended; the handler that replaces what is not
  // is only there so that the dump can never throw.
  return mended(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace k55
