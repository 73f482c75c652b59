// The JSON writer driven by arbitrary input: each byte picks the next step
// (open or close an object or an array, a member's name, a string, a number
// or a truth value; strings take the bytes that follow, whatever their
// code). Whatever is written must be exactly one valid JSON value, with every
// string of plain ASCII as it was given, in the order given.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tool/json.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return more() ? data[at++] : 0; }
  std::string text() {
    const size_t n = byte() % 16;
    std::string s;
    while (s.size() < n && more()) s.push_back(static_cast<char>(byte()));
    return s;
  }
};

bool plain_ascii(const std::string& s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// A strict reader of what the writer may write: exactly one value, no blank,
// every string's escapes sound. The strings go to `strings` in order, those
// of plain ASCII only.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}
  bool whole(std::vector<std::string>& strings) {
    strings_ = &strings;
    return value() && at_ == text_.size();
  }

 private:
  bool eat(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool value() {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return members();
    if (c == '[') return items();
    if (c == '"') return string();
    if (text_.compare(at_, 4, "true") == 0) return (at_ += 4, true);
    if (text_.compare(at_, 5, "false") == 0) return (at_ += 5, true);
    return number();
  }
  bool members() {
    ++at_;
    if (eat('}')) return true;
    do {
      if (!string() || !eat(':') || !value()) return false;
    } while (eat(','));
    return eat('}');
  }
  bool items() {
    ++at_;
    if (eat(']')) return true;
    do {
      if (!value()) return false;
    } while (eat(','));
    return eat(']');
  }
  bool number() {
    const size_t start = at_;
    eat('-');
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    const size_t digits = at_ - start - (text_[start] == '-' ? 1 : 0);
    return digits > 0 && (digits == 1 || text_[at_ - digits] != '0');
  }
  bool string() {
    if (!eat('"')) return false;
    std::string out;
    bool plain = true;
    while (at_ < text_.size() && text_[at_] != '"') {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c < 0x20) return false;
      if (c != '\\') {
        plain = plain && c < 0x7F;
        out.push_back(static_cast<char>(c));
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      if (e == '"' || e == '\\' || e == '/') {
        out.push_back(e);
      } else if (e == 'n') {
        plain = false;
      } else if (e == 'u') {
        if (at_ + 4 > text_.size()) return false;
        for (int i = 0; i < 4; ++i)
          if (!std::isxdigit(static_cast<unsigned char>(text_[at_ + i]))) return false;
        at_ += 4;
        plain = false;
      } else if (std::strchr("bfrt", e) != nullptr) {
        plain = false;
      } else {
        return false;
      }
    }
    if (!eat('"')) return false;
    if (plain) strings_->push_back(out);
    return true;
  }

  const std::string& text_;
  size_t at_ = 0;
  std::vector<std::string>* strings_ = nullptr;
};

// The extremes, and small numbers of either sign.
int64_t number(uint8_t pick) {
  if (pick == 0) return std::numeric_limits<int64_t>::min();
  if (pick == 0xFF) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(pick) - 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ostringstream out;
  k55::JsonWriter json(out);
  Input in{data, size};
  std::vector<bool> objects;  // per open bracket: an object, not an array
  std::vector<std::string> strings;
  json.begin_object();
  objects.push_back(true);
  while (in.more() && objects.size() < 64) {
    const uint8_t step = in.byte() % 8;
    if (step == 0 && objects.size() > 1) {
      objects.back() ? json.end_object() : json.end_array();
      objects.pop_back();
      continue;
    }
    if (objects.back()) {
      std::string name = in.text();
      if (plain_ascii(name)) strings.push_back(name);
      json.key(name);
    }
    switch (step) {
      case 1:
        json.begin_object();
        objects.push_back(true);
        break;
      case 2:
        json.begin_array();
        objects.push_back(false);
        break;
      case 3:
        json.value(number(in.byte()));
        break;
      case 4:
        json.value((in.byte() & 1) != 0);
        break;
      default: {
        std::string text = in.text();
        if (plain_ascii(text)) strings.push_back(text);
        json.value(text);
      }
    }
  }
  while (!objects.empty()) {
    objects.back() ? json.end_object() : json.end_array();
    objects.pop_back();
  }
  const std::string text = out.str();
  std::vector<std::string> read;
  require(Reader(text).whole(read));
  require(read == strings);
  return 0;
}
