// A console driven by a script of key words, for tests and headless runs.
// Keys of the script are pressed only when the programme waits for one;
// keys typed ahead are waiting already and are what "key waiting" sees.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>

#include "console/console.h"

namespace k55 {

// Thrown by read_key when the script has no key left.
class ScriptEnded : public std::runtime_error {
 public:
  ScriptEnded() : std::runtime_error("the key script has ended") {}
};

class ScriptedConsole : public Console {
 public:
  uint16_t read_key() override;
  bool key_waiting() override { return !ahead_.empty(); }

  void press(uint16_t word) { script_.push_back(word); }
  void press(std::initializer_list<uint16_t> words);
  // Types keys in ASCII with their US-layout words, as a terminal would.
  void type(const char* text);
  // A key typed while the programme is busy: waiting before the next read.
  void type_ahead(uint16_t word) { ahead_.push_back(word); }
  size_t keys_left() const { return script_.size() + ahead_.size(); }

 private:
  std::deque<uint16_t> script_;
  std::deque<uint16_t> ahead_;
};

}  // namespace k55
