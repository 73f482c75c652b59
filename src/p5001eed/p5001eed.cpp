#include "p5001eed/p5001eed.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/drawing.h"
#include "console/keys.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "programme/system.h"
#include "transfer/stop_signals.h"
#include "transfer/transfer.h"

namespace k55 {

namespace {

// Screen places of the array rows: cell 0 of array 1 at (25, 11).
constexpr int kCellCol = 25;
constexpr int kCellRow = 11;
constexpr int kMsgCol = 16;
constexpr int kMsgRow = 15;
constexpr uint8_t kBits = 38;

// The page's fixed texts: the title, the cell numbers and the array rows.
constexpr Label kLabels[] = {
    {25, 3, "- PCF5001 EEPROM PROGRAMMER -"},
    {16, 9, "         0         1         2         3"},
    {16, 10, "Bit    : 01234567890123456789012345678901234567"},
    {16, 11, "Array 1: ______________________________________"},
    {16, 12, "Array 2: ______________________________________"},
    {16, 13, "Array 3: ______________________________________"},
};

constexpr std::array<std::string_view, 7> kMessages = {
    "",
    "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT",
    "Exit? (Y/N)",
    "Read from PCF5001...",
    "Write to PCF5001...",
    "Verifying...",
    "No power supply error!",
};

// Row `ymode` (0 to 2) shows array ymode + 1.
Cells& edited_row(Images& img, uint8_t ymode) {
  return rarray(img, std::min<int>(ymode, 2) + 1);
}

void draw_cell(System& sys, uint8_t x, uint8_t y) {
  uint8_t value = edited_row(sys.img, y)[x];
  sys.screen().move(kCellCol + x, kCellRow + y);
  sys.screen().put(static_cast<uint8_t>(0x30 | value));
}

// Stores a cell under the cursor and shows it; the cursor is placed by the caller.
void set_cell(System& sys, uint8_t value) {
  edited_row(sys.img, sys.ed.ymode)[sys.ed.xmode] = value;
  draw_cell(sys, sys.ed.xmode, sys.ed.ymode);
}

void next_bit(EditorState& ed) {
  ed.xmode = ed.xmode >= kBits - 1 ? 0 : ed.xmode + 1;
}

void result(System& sys, std::string_view word) {
  sys.screen().write(word);
}

void read_from_pager(System& sys) {
  dispcommsg5001(sys, Msg5001::Reading);
  sys.con.present();
  const HeldSignals held(sys.signals);
  read_arrays(sys.link, sys.img, sys.observer);
  result(sys, "ok!");
  dispconfig5001(sys);
}

void write_to_pager(System& sys) {
  Images& img = sys.img;
  dispcommsg5001(sys, Msg5001::Writing);
  sys.con.present();
  mov38(img.warray1, img.rarray1);
  mov38(img.warray2, img.rarray2);
  mov38(img.warray3, img.rarray3);
  VerifyingRelay relay(sys.observer, [&sys] {
    dispcommsg5001(sys, Msg5001::Verifying);
    sys.con.present();
  });
  // A stop signal waits for the write's end, told on the screen.
  const HeldSignals held(sys.signals);
  const bool same = write_arrays_and_verify(sys.link, img, &relay);
  // The edits stay what the editor holds, as the screen shows them, so that a
  // write that did not take is sent again by the next F1; F2 shows the chip.
  mov38(img.rarray1, img.warray1);
  mov38(img.rarray2, img.warray2);
  mov38(img.rarray3, img.warray3);
  // The cursor stays behind the result until the next key brings the legend back.
  result(sys, same ? "ok!" : "fail!");
}

// Both transfers start only on a powered pager; otherwise the next key ends the mode.
void transfer(System& sys, void (*run)(System&)) {
  if (power_detect(sys.link) == 1) {
    run(sys);
    sys.ed.commode = Step::Seen;
  } else {
    dispcommsg5001(sys, Msg5001::NoPower);
    sys.ed.commode = Step::PowerError;
  }
}

void back_to_editing(System& sys) {
  dispcommsg5001(sys, Msg5001::Bar);
  sys.ed.work = Work::Navigation;
}

void end_mode(System& sys) {
  sys.screen().clear();
  sys.ed.commode = Step::End;
}

}  // namespace

void p5001eedi_start(System& sys) {
  reset_5001(sys.link);
  initram5001(sys);
  dispmenu5001(sys);
  dispconfig5001(sys);
  sys.ed.work = Work::Navigation;
  sys.ed.commode = Step::Seen;
}

void p5001eedi_key(System& sys, uint16_t word) {
  EditorState& ed = sys.ed;
  ed.keycode = fold_case(word);
  // Two tests on the same key: Esc, F1 and F2 start their command in this pass.
  if (ed.work == Work::Navigation) setmode5001(sys);
  if (ed.work == Work::Command) setcom5001(sys);
}

void p5001eedi_end(System& sys) {
  // The cleared screen shows while the reset takes its second.
  sys.con.present();
  reset_5001(sys.link);
}

void p5001eedi(System& sys) {
  p5001eedi_start(sys);
  while (goes_on(sys)) p5001eedi_key(sys, sys.con.read_key());
  p5001eedi_end(sys);
}

void initram5001(System& sys) {
  sys.img.rarray1.fill(0);
  sys.img.rarray2.fill(0);
  sys.img.rarray3.fill(0);
}

void dispmenu5001(System& sys) {
  Screen& s = sys.screen();
  s.clear();
  dispborder(sys.con, 1, 1, 79, 25);
  draw_labels(s, kLabels);
  dispcommsg5001(sys, Msg5001::Bar);
}

void dispconfig5001(System& sys) {
  for (uint8_t y = 0; y < 3; ++y) {
    for (uint8_t x = 0; x < kBits; ++x) draw_cell(sys, x, y);
  }
  sys.ed.xmode = 0;
  sys.ed.ymode = 0;
  locate5001(sys);
}

void locate5001(System& sys) {
  sys.screen().move(kCellCol + sys.ed.xmode, kCellRow + sys.ed.ymode);
}

void dispcommsg5001(System& sys, Msg5001 message) {
  const size_t commsg = static_cast<size_t>(message);
  Screen& s = sys.screen();
  s.move(2, kMsgRow);
  s.write(std::string(77, ' '));
  s.move(kMsgCol, kMsgRow);
  if (commsg < kMessages.size()) s.write(kMessages[commsg]);
}

void setmode5001(System& sys) {
  EditorState& ed = sys.ed;
  switch (ed.keycode) {
    case key::Esc:
      ed.work = Work::Command;
      ed.commode = Step::AskExit;
      break;
    case key::F1:
      ed.work = Work::Command;
      ed.commode = Step::Write;
      break;
    case key::F2:
      ed.work = Work::Command;
      ed.commode = Step::Read;
      break;
    case key::Up:
      ed.ymode = ed.ymode == 0 ? 2 : ed.ymode - 1;
      break;
    case key::Down:
      ed.ymode = ed.ymode >= 2 ? 0 : ed.ymode + 1;
      break;
    case key::Left:
      ed.xmode = ed.xmode == 0 ? kBits - 1 : ed.xmode - 1;
      break;
    case key::Right:
      next_bit(ed);
      break;
    case key::Space:
      set_cell(sys, edited_row(sys.img, ed.ymode)[ed.xmode] == 1 ? 0 : 1);
      break;
    case key::One:
    case key::PadOne:
      set_cell(sys, 1);
      next_bit(ed);
      break;
    case key::Zero:
    case key::PadZero:
      set_cell(sys, 0);
      next_bit(ed);
      break;
    default:
      break;
  }
  locate5001(sys);
}

void setcom5001(System& sys) {
  EditorState& ed = sys.ed;
  switch (ed.commode) {
    case Step::AskExit:
      dispcommsg5001(sys, Msg5001::Exit);
      ed.commode = Step::ExitAnswer;
      break;
    case Step::ExitAnswer:
      if (ed.keycode == key::Y) {
        end_mode(sys);
      } else {
        back_to_editing(sys);
      }
      break;
    case Step::Read:
      transfer(sys, &read_from_pager);
      break;
    case Step::Write:
      transfer(sys, &write_to_pager);
      break;
    case Step::Seen:
      back_to_editing(sys);
      break;
    case Step::PowerError:
      end_mode(sys);
      break;
    default:
      break;
  }
  if (ed.work != Work::Command) locate5001(sys);
}

}  // namespace k55
