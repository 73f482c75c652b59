// A whole programme on the bench: scripted console, virtual pager on virtual
// time, and fresh state.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/scripted_console.h"
#include "link/clock.h"
#include "pager/virtual_pager.h"
#include "programme/system.h"

namespace k55::test {

class Rig {
 public:
  explicit Rig(const pager::Memory& memory = pager::as_shipped(), pager::Faults faults = {});

  // The configuration programmer: its start sequence, then keys one pass each,
  // as long as the script has keys and the programme has not ended.
  void start();
  void keys(std::initializer_list<uint16_t> words);
  void type(const char* text);
  // The PCF5001 programmer, likewise.
  void start5001();
  void keys5001(std::initializer_list<uint16_t> words);
  bool ended() const { return sys.ed.commode == Step::End; }

  // Screen text of row r, columns from..to (1-based, inclusive).
  std::string text(int row, int from = 1, int to = 80) const;
  uint8_t attr(int col, int row) const { return con.screen().cell(col, row).attr; }
  int cursor_col() const { return con.screen().cursor_col(); }
  int cursor_row() const { return con.screen().cursor_row(); }

  ScriptedConsole con;
  VirtualClock clock;
  pager::VirtualPager pager;
  System sys;

 private:
  void drain(void (*key)(System&, uint16_t));
};

}  // namespace k55::test
