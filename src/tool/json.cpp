#include "tool/json.h"

#include <cstdio>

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

}  // namespace

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_ << ',';
  first_.back() = false;
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ << bracket;
  first_.push_back(true);
}

void JsonWriter::close(char bracket) {
  first_.pop_back();
  out_ << bracket;
}

void JsonWriter::begin_object() {
  open('{');
}
void JsonWriter::end_object() {
  close('}');
}
void JsonWriter::begin_array() {
  open('[');
}
void JsonWriter::end_array() {
  close(']');
}

void JsonWriter::key(std::string_view name) {
  before_value();
  string(name);
  out_ << ':';
  after_key_ = true;
}

void JsonWriter::value(std::string_view text) {
  before_value();
  string(text);
}

void JsonWriter::value(int64_t number) {
  before_value();
  out_ << number;
}

void JsonWriter::value(bool truth) {
  before_value();
  out_ << (truth ? "true" : "false");
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  out_ << json;
}

// UTF-8 goes out as it is. Control characters, and bytes that are no part of
// UTF-8 (a file name in another code), go out as \u escapes, a byte standing
// for the character of the same number, so the output is always valid.
void JsonWriter::string(std::string_view text) {
  out_ << '"';
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t n = byte >= 0x80 ? sequence(text, at) : 0;
    if (n > 0) {
      out_ << text.substr(at, n);
      at += n - 1;
    } else if (byte == '"' || byte == '\\') {
      out_ << '\\' << text[at];
    } else if (byte == '\n') {
      out_ << "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out_ << escape;
    } else {
      out_ << text[at];
    }
  }
  out_ << '"';
}

}  // namespace k55
