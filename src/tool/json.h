// A small JSON writer: objects, arrays, strings, numbers and booleans, with
// the commas and string escapes done for the caller.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace k55 {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of an object.
  void key(std::string_view name);
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(int64_t number);
  void value(bool truth);
  // A whole member: its name, then its value.
  template <typename T>
  void member(std::string_view name, const T& value_of_member) {
    key(name);
    value(value_of_member);
  }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void string(std::string_view text);

  std::ostream& out_;
  std::vector<bool> first_;  // per open bracket: nothing written in it yet
  bool after_key_ = false;
};

}  // namespace k55
