#include "editor/navigation.h"

#include "codec/validate.h"
#include "console/keys.h"
#include "editor/fieldedit.h"
#include "editor/fieldmap.h"
#include "editor/folders.h"
#include "editor/pages.h"
#include "editor/system.h"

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

void down_page1(EditorState& ed) {
  if (ed.mode == 6) {
    static constexpr uint8_t kToFolder[4] = {0, 1, 3, 5};
    ed.mode = 7;
    ed.submode = kToFolder[ed.submode & 3];
  } else if (ed.mode == 9 && ed.submode < 6) {
    ed.mode = 7;
    ed.submode += 6;
  } else if (ed.mode == 9) {
    ed.mode = 0;
    ed.submode = kFolderToAddress[(ed.submode - 6) % 6];
  } else {
    ++ed.mode;
  }
}

void up_page1(EditorState& ed) {
  if (ed.mode == 0) {
    static constexpr uint8_t kToFolder[4] = {6, 7, 9, 11};
    ed.mode = 9;
    ed.submode = kToFolder[ed.submode & 3];
  } else if (ed.mode == 7 && ed.submode < 6) {
    ed.mode = 6;
    ed.submode = kFolderToAddress[ed.submode];
  } else if (ed.mode == 7) {
    ed.mode = 9;
    ed.submode -= 6;
  } else {
    --ed.mode;
  }
}

uint8_t by_column(const EditorState& ed, uint8_t left, uint8_t right) {
  return ed.modelr == 'R' ? right : left;
}

void down_page2(EditorState& ed) {
  switch (ed.mode) {
    case 10:
      ed.mode = by_column(ed, 11, 24);
      break;
    case 14:
      ed.mode = by_column(ed, 15, 27);
      break;
    case 23:
      ed.mode = 10;
      break;
    case 26:
      ed.mode = 14;
      break;
    case 34:
      ed.mode = 23;
      break;
    default:
      ++ed.mode;
      break;
  }
}

void up_page2(EditorState& ed) {
  switch (ed.mode) {
    case 10:
      ed.mode = 23;
      break;
    case 14:
      ed.mode = by_column(ed, 13, 26);
      break;
    case 23:
      ed.mode = by_column(ed, 22, 34);
      break;
    case 24:
      ed.mode = 10;
      break;
    case 27:
      ed.mode = 14;
      break;
    default:
      --ed.mode;
      break;
  }
}

void up_down(EditorState& ed, bool down) {
  ed.digit = 0;
  const bool page1 = ed.mode < kFirstPage2Mode;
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
  const uint8_t base = submode < 6 ? 0 : 6;
  uint8_t within = submode - base;
  ror_smoddig(&within, 5, lr);
  submode = base + within;
}

void left_right(EditorState& ed, uint8_t lr) {
  if (ed.mode == 10) {
    ror_smoddig(&ed.digit, 27, lr);
    return;
  }
  ed.digit = 0;
  const uint8_t m = ed.mode;
  if (m <= 6) {
    ror_smoddig(&ed.submode, 3, lr);
  } else if (m <= 9) {
    step_folder(ed.submode, lr);
  } else if ((m >= 11 && m <= 13) || (m >= 15 && m <= 22)) {
    ed.mode = m + (m <= 13 ? 13 : 12);
    ed.modelr = 'R';
  } else if (m >= 24) {
    ed.mode = m - (m <= 26 ? 13 : 12);
    ed.modelr = 'L';
  }
}

void start_command(System& sys, Step commode) {
  sys.ed.work = Work::Command;
  sys.ed.commode = commode;
}

void show_page(System& sys, uint8_t mode) {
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
  if (ed.mode == 8 && leaves_length_row(word)) correct_pboxlength(sys);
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
      show_page(sys, 0);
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
