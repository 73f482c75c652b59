// The JSON text of a value built from arbitrary input: each byte picks the
// next step (open or close an object or an array, a member's name, a string,
// a number or a truth value; strings take the bytes that follow, whatever
// their code, names only in UTF-8). Whatever is written must be exactly one
// valid JSON value in valid UTF-8, with every string of plain ASCII, and
// every other string that was valid UTF-8, as it was given, in the order
// given.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "files/json_text.h"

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

// Whether the text is valid UTF-8, as the library judges it.
bool valid_utf8(const std::string& text) {
  try {
    (void)k55::Json(text).dump();
    return true;
  } catch (const k55::Json::exception&) {
    return false;
  }
}

// Every name and string of the value, in the order of its text.
void strings_of(const k55::Json& j, std::vector<std::string>& out) {
  if (j.is_string()) out.push_back(j.get<std::string>());
  if (j.is_array())
    for (const k55::Json& item : j) strings_of(item, out);
  if (j.is_object()) {
    for (const auto& [name, member] : j.items()) {
      out.push_back(name);
      strings_of(member, out);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k55::Json root = k55::Json::object();
  std::vector<k55::Json*> open{&root};  // the containers still open, innermost last
  Input in{data, size};
  std::vector<std::string> plain;  // the strings of plain ASCII, in order
  std::vector<std::string> given;  // every name and string, in order
  auto noted = [&](const std::string& text) {
    if (plain_ascii(text)) plain.push_back(text);
    given.push_back(text);
  };
  while (in.more() && open.size() < 64) {
    const uint8_t step = in.byte() % 8;
    if (step == 0 && open.size() > 1) {
      open.pop_back();
      continue;
    }
    k55::Json& into = *open.back();
    std::string name;
    if (into.is_object()) {
      name = in.text();
      // Names are the programmes' own, in UTF-8; two that differ only in
      // bytes that are no UTF-8 could come out as one.
      if (!valid_utf8(name) || into.contains(name)) continue;
      noted(name);
    }
    k55::Json value;
    switch (step) {
      case 1:
        value = k55::Json::object();
        break;
      case 2:
        value = k55::Json::array();
        break;
      case 3:
        value = number(in.byte());
        break;
      case 4:
        value = (in.byte() & 1) != 0;
        break;
      default: {
        const std::string text = in.text();
        noted(text);
        value = text;
      }
    }
    // A container's place stays put: only the innermost open one grows.
    k55::Json* placed = nullptr;
    if (into.is_object()) {
      placed = &(into[name] = value);
    } else {
      into.push_back(value);
      placed = &into.back();
    }
    if (placed->is_structured()) open.push_back(placed);
  }
  const std::string text = k55::json_text(root);
  std::vector<std::string> read;
  require(Reader(text).whole(read));
  require(read == plain);
  require(k55::Json::accept(text));  // valid UTF-8 throughout
  std::vector<std::string> back;
  strings_of(k55::Json::parse(text), back);
  require(back.size() == given.size());
  for (size_t i = 0; i < given.size(); ++i) require(!valid_utf8(given[i]) || back[i] == given[i]);
  return 0;
}
