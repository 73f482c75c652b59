/*
 * Serves key words from two queues, those typed ahead first, and throws once both are empty.
 */
#include "console/scripted_console.h"

#include "console/keymap.h"

namespace k55 {

uint16_t ScriptedConsole::read_key() {
  std::deque<uint16_t>& from = ahead_.empty() ? script_ : ahead_;
  if (from.empty()) throw ScriptEnded();
  uint16_t word = from.front();
  from.pop_front();
  return word;
}

void ScriptedConsole::press(std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) press(w);
}

void ScriptedConsole::type(const char* text) {
  // A byte that no key gives is queued as word 0, not skipped.
  for (const char* p = text; *p; ++p) press(ascii_key_word(static_cast<uint8_t>(*p)));
}

}  // namespace k55
