// The two configuration pages, their values and the message line.
#pragma once

#include <cstdint>

namespace k55 {

struct System;
class Console;

void dispmenu(System& sys);
void dispconfig(System& sys);
// The messages of the message line: the command bar, then messages 2 to 18.
enum class Msg : uint8_t {
  Bar = 1,
  Exit,
  Reading,
  Writing,
  Verifying,
  Checksum,
  SavePrompt,
  Saving,
  Overwrite,
  LoadPrompt,
  Loading,
  AddrRange,
  SameAddr,
  NoPower,
  Frames,
  FixWrite,
  FixSave,
  DataError,
};

void dispcommsg(System& sys, Msg commsg);
// Discards every key waiting; waits for none.
void clr_con(Console& con);

}  // namespace k55
