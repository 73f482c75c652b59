// The editor state shared by navigation, field editing and the commands.
#pragma once

#include <cstdint>

namespace k55 {

struct EditorState {
  uint8_t work = 0;      // 0 navigation, 1 field editing, 2 command in progress
  uint8_t mode = 0;      // field group 0 to 34; 0 to 9 on page 1
  uint8_t submode = 0;   // address 0-3 or folder 0-11 on page 1
  uint8_t digit = 0;     // character position in a typed field
  uint8_t modelr = 'L';  // column of page 2 last used: 'L' or 'R'
  uint8_t commode = 0;   // command step; 0xFF ends the main loop
  uint16_t keycode = 0;  // key being handled, after case folding
  // The file name being typed at a command prompt.
  char filename[43] = {};
  uint8_t filedigit = 0;
  // The PCF5001 programmer's cursor.
  uint8_t xmode = 0;  // bit 0 to 37
  uint8_t ymode = 0;  // array row 0 to 2
};

}  // namespace k55
