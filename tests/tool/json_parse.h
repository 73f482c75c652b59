// A small JSON reader for the tests, strict enough to reject what a faulty
// writer would produce (missing or extra commas, bad escapes, trailing text).
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k55::test {

// Parses a JSON text into a tree of values that tests look up by name. The reader picks a parse
// method by the first character that is not blank, and arrays and objects call back into that
// choice for their elements, so nesting is recursion. The methods share one cursor that moves
// forward through the text. A false from any depth travels up unchanged, and the caller then gets
// nullopt instead of a partly filled tree.
struct Json {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool truth = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // A linear search: with duplicate keys the first one wins. A value that is no object has no
  // members and gives null. The pointer refers into this value, so it must not outlive it.
  const Json* find(const std::string& name) const {
    for (const auto& [key, value] : members)
      if (key == name) return &value;
    return nullptr;
  }
};

class JsonReader {
 public:
  // nullopt unless `text` is exactly one JSON value, blanks around it aside.
  static std::optional<Json> parse(std::string_view text) {
    JsonReader r(text);
    Json v;
    if (!r.value(v)) return std::nullopt;
    r.blanks();
    if (r.at_ != r.text_.size()) return std::nullopt;
    return v;
  }

 private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  bool eat(char ch) {
    blanks();
    if (at_ < text_.size() && text_[at_] == ch) {
      ++at_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  bool value(Json& v) {
    blanks();
    if (at_ >= text_.size()) return false;
    const char ch = text_[at_];
    if (ch == '{') return object(v);
    if (ch == '[') return array(v);
    if (ch == '"') {
      v.kind = Json::Kind::string;
      return string(v.text);
    }
    if (word("true") || word("false")) {
      v.kind = Json::Kind::boolean;
      // The cursor is already past the word, so its last two letters tell which one matched:
      // "true" ends in "ue", "false" in "se".
      v.truth = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    if (word("null")) return true;
    return number(v);
  }

  bool number(Json& v) {
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    // Neither nothing nor a lone minus is a number. The scan takes whole numbers: of "1.5" it
    // takes "1", and the caller then fails on the point left behind.
    if (at_ == start || (at_ == start + 1 && text_[start] == '-')) return false;
    v.kind = Json::Kind::number;
    v.number = std::stod(std::string(text_.substr(start, at_ - start)));
    return true;
  }

  static void utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool string(std::string& out) {
    if (!eat('"')) return false;
    while (at_ < text_.size()) {
      const auto ch = static_cast<unsigned char>(text_[at_++]);
      if (ch == '"') return true;
      if (ch < 0x20) return false;  // raw control characters are not JSON
      if (ch != '\\') {
        out += static_cast<char>(ch);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      const std::string_view simple = "\"\\/bfnrt";
      // Parallel to the letters above: the index of an escape letter there is the index of its
      // character here, so both must keep one order.
      const std::string_view meant = "\"\\/\b\f\n\r\t";
      if (simple.find(e) != std::string::npos) {
        out += meant[simple.find(e)];
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        utf8(out,
             static_cast<uint32_t>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16)));
        at_ += 4;
      } else {
        return false;
      }
    }
    return false;
  }

  bool array(Json& v) {
    v.kind = Json::Kind::array;
    eat('[');
    if (eat(']')) return true;
    do {
      v.items.emplace_back();
      if (!value(v.items.back())) return false;
    } while (eat(','));
    // A comma must be followed by another value, so "[1,]" fails in the loop, and "[1 2]" fails
    // here for want of the bracket.
    return eat(']');
  }

  bool object(Json& v) {
    v.kind = Json::Kind::object;
    eat('{');
    if (eat('}')) return true;
    do {
      std::string key;
      blanks();
      if (!string(key) || !eat(':')) return false;
      v.members.emplace_back(key, Json{});
      if (!value(v.members.back().second)) return false;
    } while (eat(','));
    return eat('}');
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace k55::test
