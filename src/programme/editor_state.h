// The editor state shared by navigation, field editing and the commands.
#pragma once

#include <cstdint>

#include "model/mode.h"

namespace k55 {

// What the key loop hands the next key to.
enum class Work : uint8_t { Navigation = 0, FieldEdit = 1, Command = 2 };

// The command steps of both programmes; the PCF5001 programmer uses those
// up to Seen, PowerError and End.
enum class Step : uint8_t {
  AskExit = 0,
  ExitAnswer = 1,
  Read = 2,
  Write = 3,
  Seen = 4,  // the outcome has been seen
  CheckAnswer = 5,
  SaveStart = 6,
  SaveName = 7,
  OverwriteAnswer = 8,
  LoadStart = 9,
  LoadName = 10,
  PowerError = 11,
  AskFixWrite = 12,
  FixWriteAnswer = 13,
  AskFixSave = 14,
  FixSaveAnswer = 15,
  End = 0xFF,  // ends the main loop
};

struct EditorState {
  Work work = Work::Navigation;
  Mode mode = Mode::Pn;  // the field the cursor is on
  uint8_t submode = 0;   // address 0-3 or folder 0-11 on page 1
  uint8_t digit = 0;     // character position in a typed field
  uint8_t modelr = 'L';  // column of page 2 last used: 'L' or 'R'
  Step commode = Step::AskExit;
  uint16_t keycode = 0;   // key being handled, after case folding
  uint16_t typedkey = 0;  // the same key as it came, before the folding
  // The file name being typed at a command prompt, and the same characters
  // as typed: the folder part of a name is used as typed.
  char filename[43] = {};
  char typedname[43] = {};
  uint8_t filedigit = 0;
  // The PCF5001 programmer's cursor.
  uint8_t xmode = 0;  // bit 0 to 37
  uint8_t ymode = 0;  // array row 0 to 2
  // The PCF5001 programmer's arrays on the screen came from the pager: read
  // by F2, or written by an F1 that verified. Until then they are the start's
  // zeros and the operator's edits.
  bool arrays_from_pager = false;
};

}  // namespace k55
