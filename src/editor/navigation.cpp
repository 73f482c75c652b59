/*
 * Turns one key into a cursor move, a page change or the first step of a command, and leaves other
 * keys to field editing through ed.work. The arrow helpers change only the editor state, and
 * setmode_ places the screen cursor once at the end. On page 2 ed.modelr remembers the column, so
 * a vertical move across a full-width row comes back to the same side.
 */
#include "editor/navigation.h"

#include "codec/validate.h"
#include "console/keys.h"
#include "editor/fieldedit.h"
#include "editor/fieldmap.h"
#include "editor/folders.h"
#include "editor/pages.h"
#include "programme/system.h"

namespace k55 {

namespace {

// Keys that leave the Length row of the folders and so correct the folder data first.
bool leaves_length_row(uint16_t key) {
  switch (key) {
    case key::Down:
    case key::Up:
    case key::Left:
    case key::Right:
    case key::PgUp:
    case key::PgDn:
    case key::Esc:
    case key::F2:
    case key::F4:
      return true;
    default:
      return false;
  }
}

// The two rows of Disp. type D and PN take addresses 0 to 3 to and from six folders.
constexpr uint8_t kFolderToAddress[6] = {0, 1, 1, 2, 2, 3};

// The two tables undo each other: Down from address 2 lands on folder 3, and Up from there returns
// to address 2.
void down_page1(EditorState& ed) {
  if (ed.mode == Mode::DispTypeD) {
    static constexpr uint8_t kToFolder[4] = {0, 1, 3, 5};
    ed.mode = Mode::FolderTitle;
    ed.submode = kToFolder[ed.submode & 3];
  } else if (ed.mode == Mode::FolderActive && ed.submode < 6) {
    ed.mode = Mode::FolderTitle;
    ed.submode += 6;
  } else if (ed.mode == Mode::FolderActive) {
    ed.mode = Mode::Pn;
    // Folder 8 gives index 2 and so address 1; taking off 6 first brings the lower row onto the
    // same table as the upper one.
    ed.submode = kFolderToAddress[(ed.submode - 6) % 6];
  } else {
    ed.mode = next(ed.mode);
  }
}

void up_page1(EditorState& ed) {
  if (ed.mode == Mode::Pn) {
    static constexpr uint8_t kToFolder[4] = {6, 7, 9, 11};
    ed.mode = Mode::FolderActive;
    ed.submode = kToFolder[ed.submode & 3];
  } else if (ed.mode == Mode::FolderTitle && ed.submode < 6) {
    ed.mode = Mode::DispTypeD;
    ed.submode = kFolderToAddress[ed.submode];
  } else if (ed.mode == Mode::FolderTitle) {
    ed.mode = Mode::FolderActive;
    ed.submode -= 6;
  } else {
    ed.mode = previous(ed.mode);
  }
}

// A modelr other than 'R' counts as the left column.
Mode by_column(const EditorState& ed, Mode left, Mode right) {
  return ed.modelr == 'R' ? right : left;
}

// The modes run down the left column and then down the right one, so next() is enough inside a
// column. The cases cover the full-width rows and the column ends: from LowCellTone the cursor
// goes to LcdHoldTime, and with modelr 'R' the next Down goes to MsgDispTime.
void down_page2(EditorState& ed) {
  switch (ed.mode) {
    case Mode::HelloMsg:
      ed.mode = by_column(ed, Mode::MsgToneA, Mode::MsgToneB);
      break;
    case Mode::LcdHoldTime:
      ed.mode = by_column(ed, Mode::AlertTime, Mode::MsgDispTime);
      break;
    case Mode::PboxMode:
      ed.mode = Mode::HelloMsg;
      break;
    case Mode::LowCellTone:
      ed.mode = Mode::LcdHoldTime;
      break;
    case Mode::ChannelFreq:
      ed.mode = Mode::PboxMode;
      break;
    default:
      ed.mode = next(ed.mode);
      break;
  }
}

void up_page2(EditorState& ed) {
  switch (ed.mode) {
    case Mode::HelloMsg:
      ed.mode = Mode::PboxMode;
      break;
    case Mode::LcdHoldTime:
      ed.mode = by_column(ed, Mode::PowTone, Mode::LowCellTone);
      break;
    case Mode::PboxMode:
      ed.mode = by_column(ed, Mode::PubCallNo, Mode::ChannelFreq);
      break;
    case Mode::MsgToneB:
      ed.mode = Mode::HelloMsg;
      break;
    case Mode::MsgDispTime:
      ed.mode = Mode::LcdHoldTime;
      break;
    default:
      ed.mode = previous(ed.mode);
      break;
  }
}

void up_down(EditorState& ed, bool down) {
  // Starts the new field at its first character, since the old position may lie beyond its width.
  ed.digit = 0;
  const bool page1 = page_of(ed.mode) == 1;
  if (page1 && down) {
    down_page1(ed);
  } else if (page1) {
    up_page1(ed);
  } else if (down) {
    down_page2(ed);
  } else {
    up_page2(ed);
  }
}

// Folders 0 to 5 and 6 to 11 are two rows: Left and Right never pass between them.
void step_folder(uint8_t& submode, uint8_t lr) {
  // Wrapping is done on the place within the row: Right from folder 5 gives 0, Left from folder 6
  // gives 11.
  const uint8_t base = submode < 6 ? 0 : 6;
  uint8_t within = submode - base;
  ror_smoddig(&within, 5, lr);
  submode = base + within;
}

void left_right(EditorState& ed, uint8_t lr) {
  // Here Left and Right walk through the 28 characters of the text instead of changing field.
  if (ed.mode == Mode::HelloMsg) {
    ror_smoddig(&ed.digit, 27, lr);
    return;
  }
  ed.digit = 0;
  const Mode m = ed.mode;
  if (is_address_mode(m)) {
    ror_smoddig(&ed.submode, 3, lr);
  } else if (is_folder_mode(m)) {
    step_folder(ed.submode, lr);
  } else if (across(m) != m) {
    ed.mode = across(m);
    // m is still the mode before the move, so leaving the right column records 'L'.
    ed.modelr = in_right_column(m) ? 'L' : 'R';
  }
}

void start_command(System& sys, Step commode) {
  sys.ed.work = Work::Command;
  sys.ed.commode = commode;
}

void show_page(System& sys, Mode mode) {
  // The mode must be set before drawing, as both display calls choose the page by it.
  sys.ed.mode = mode;
  sys.ed.submode = 0;
  sys.ed.digit = 0;
  dispmenu(sys);
  dispconfig(sys);
}

}  // namespace

void setmode_(System& sys) {
  EditorState& ed = sys.ed;
  const uint16_t word = ed.keycode;
  // Must come before the key is handled, while ed.submode still names the edited folder. F1 and F3
  // are not among these keys because they check the folders themselves and ask before correcting.
  if (ed.mode == Mode::FolderLength && leaves_length_row(word)) correct_pboxlength(sys);
  switch (word) {
    case key::Esc:
      start_command(sys, Step::AskExit);
      break;
    case key::F1:
      start_command(sys, chk_pboxlength(sys) == 1 ? Step::Write : Step::AskFixWrite);
      break;
    case key::F2:
      start_command(sys, Step::Read);
      break;
    case key::F3:
      start_command(sys, chk_pboxlength(sys) == 1 ? Step::SaveStart : Step::AskFixSave);
      break;
    case key::F4:
      start_command(sys, Step::LoadStart);
      break;
    case key::PgUp:
      show_page(sys, kFirstMode);
      break;
    case key::PgDn:
      show_page(sys, kFirstPage2Mode);
      break;
    case key::Up:
      up_down(ed, false);
      break;
    case key::Down:
      up_down(ed, true);
      break;
    case key::Left:
      left_right(ed, 'L');
      break;
    case key::Right:
      left_right(ed, 'R');
      break;
    default:
      ed.work = Work::FieldEdit;
      break;
  }
  locate(sys);
}

}  // namespace k55
