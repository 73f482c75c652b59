/*
 * Draws the two pages and the message line on row 24. dispmenu clears the screen and paints frame,
 * labels and command bar, so dispconfig has to follow it to fill in the values. Both take the page
 * from ed.mode, and dispconfig then moves the editor state to the first field of that page.
 * dispcommsg replaces only the message line and drops the keys waiting at that moment.
 */
#include "editor/pages.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "codec/pagernum.h"
#include "codec/validate.h"
#include "console/drawing.h"
#include "editor/fieldmap.h"
#include "programme/system.h"

namespace k55 {

namespace {

// Code-page-437 arrows.
constexpr char kArrowDown = '\x19';
constexpr char kArrowUp = '\x18';

constexpr int kMessageRow = 24;

constexpr const char* kTitle =
    " P.1 [PgDn for P.2]  - KRV55 CONFIGURATION PROGRAMMER -              V07-01 ";

// Values start at column 17, under the opening brackets, and must agree with field_place:
// addresses are 16 columns apart, folders 9. The headings count addresses from 1 while submode
// counts from 0; folder numbers are the same in both.
constexpr Label kPage1Labels[] = {
    {3, 4, "Address     : [  1  ]         [  2  ]         [  3  ]         [  4  ]"},
    {3, 5, "PN          :"},
    {3, 6, "Message type:"},
    {3, 7, "Active      :"},
    {3, 8, "Disp. type A:"},
    {3, 9, "Disp. type B:"},
    {3, 10, "Disp. type C:"},
    {3, 11, "Disp. type D:"},
    {3, 13, "Pub. folder : [  0   ] [  1   ] [  2   ] [  3   ] [  4   ] [  5   ]"},
    {3, 14, "Title       :"},
    {3, 15, "Length      :"},
    {3, 16, "Active      :"},
    {3, 18, "Pub. folder : [  6   ] [  7   ] [  8   ] [  9   ] [  10  ] [  11  ]"},
    {3, 19, "Title       :"},
    {3, 20, "Length      :"},
    {3, 21, "Active      :"},
};

// Left values start at column 23 and right ones at column 60, as in the field map. Underscores
// hold the place of values that dispconfig writes over them.
constexpr Label kPage2Labels[] = {
    {3, 4, "Hello message     :"},
    {3, 5, "Message tone A    :                  Message tone B    :"},
    {3, 6, "Message tone C    :                  Message tone D    :"},
    {3, 7, "Power on tone     :                  Low cell tone     :"},
    {3, 8, "LCD hold time     : ___ sec, RANGE: 1-255 sec / 0: ALWAYS ON"},
    {3, 9, "Alert time        : __ sec           Msg. display time : __ sec"},
    {3, 10, "Sync. delay       : ___ sec          Low cell delay    : __ sec"},
    {3, 11, "Num. character set:                  LCD contrast base :"},
    {3, 12, "Character ROM type:                  Baud rate         :"},
    {3, 13, "Remind alert      :                  Chi. decode method:"},
    {3, 14, "Urgent call type  :                  Repeat call check :"},
    {3, 15, "Date format       :                  Menu language     :"},
    {3, 16, "Pub. call number  :                  Channel frequency : ________ MHz"},
    {3, 17, "Pub. folder mode  :"},
};

// A message that carries on from another text, joined at compile time.
template <size_t A, size_t B>
constexpr std::array<char, A + B - 1> joined(const char (&first)[A], const char (&then)[B]) {
  // A and B both count a terminator. The first loop leaves out the one of the first text and the
  // second copies its own, so "ab" and "cd" (3 and 3) fill 5 characters.
  std::array<char, A + B - 1> out{};
  for (size_t i = 0; i + 1 < A; ++i) out[i] = first[i];
  for (size_t i = 0; i < B; ++i) out[A - 1 + i] = then[i];
  return out;
}

constexpr auto kFixWriteText = joined(kFolderErrorText, " Autocorrect & write to pager? (Y/N)");
constexpr auto kFixSaveText = joined(kFolderErrorText, " Autocorrect & save to file? (Y/N)");

// Messages 2 to 18 of the message line.
constexpr const char* kMessages[] = {
    " Exit? (Y/N)",
    " Read from pager...",
    " Write to pager...",
    " Verifying...",
    " Checksum error! Continue? (Y/N)",
    " Save config. to file.  Filename: ",
    " Saving to file... ",
    " File exist! Overwrite? (Y/N)",
    " Load file to config.   Filename: ",
    " Loading file... ",
    kAddrRangeText,
    kSameAddrText,
    " No power supply error!",
    kFramesText,
    kFixWriteText.data(),
    kFixSaveText.data(),
    " Data error! Continue? (Y/N)",
};

// The command bar: key names in colour 4, their meanings in colour 2.
constexpr const char* kCommandBar[][2] = {
    {" [SP]", " SELECT"}, {"  [F1]", " WR PAGER"}, {"  [F2]", " RD PAGER"},
    {"  [F3]", " SAVE"},  {"  [F4]", " LOAD"},     {"  [ESC]", " EXIT"},
};

void write_at(Screen& s, int col, int row, const char* text) {
  s.move(col, row);
  s.write(text);
}

// A separator of 79 characters from column 1: ends on the frame, an optional arrow at column 76.
void separator(Screen& s, int row, char left, char line, char right, char arrow = 0) {
  std::string text(79, line);
  text.front() = left;
  text.back() = right;
  if (arrow != 0) text[75] = arrow;
  write_at(s, 1, row, text.c_str());
}

void single_separator(Screen& s, int row, char arrow = 0) {
  separator(s, row, '\xC7', '\xC4', '\xB6', arrow);
}

// The mode must have a setting, because a field without text is taken to be a choice and its value
// is read at once.
void draw_value(System& sys, Mode mode, int submode) {
  const Field f = field_of(sys.rec, mode, submode);
  const Place p = field_place(mode, submode, 0);
  sys.screen().move(p.col, p.row);
  if (f.text != nullptr) {
    color(sys.con, 1);
    sys.screen().write(f.text);
    return;
  }
  color(sys.con, 0);
  // highest is the last index of the text table: with three texts, 2 is still printed and 3 is
  // shown as blanks.
  if (*f.value <= f.highest) {
    sys.screen().write(f.texts[*f.value]);
  } else {
    // A value outside its table is shown as blanks of the table's width.
    sys.screen().write(std::string(std::strlen(f.texts[0]), ' '));
  }
}

}  // namespace

void dispmenu(System& sys) {
  Screen& s = sys.screen();
  s.clear();
  color(sys.con, 2);
  dispborder(sys.con, 1, 1, 79, 25);
  // Drawn after the border, so that the end characters replace its sides on rows 3 and 23.
  separator(s, 3, '\xCC', kFrameAcross, '\xB9');
  separator(s, 23, '\xCC', kFrameAcross, '\xB9');
  write_at(s, 2, 2, kTitle);
  if (page_of(sys.ed.mode) == 1) {
    color(sys.con, 4);
    write_at(s, 8, 2, "PgDn");
    color(sys.con, 2);
    single_separator(s, 12);
    single_separator(s, 22, kArrowDown);
    draw_labels(s, kPage1Labels);
  } else {
    single_separator(s, 18, kArrowUp);
    write_at(s, 2, 2, " P.2 [PgUn for P.1]");
    color(sys.con, 4);
    // Columns 8 to 11 hold the key name inside the brackets; this puts it there in colour 4 over
    // what the title text left.
    write_at(s, 8, 2, "PgUp");
    color(sys.con, 2);
    draw_labels(s, kPage2Labels);
  }
  dispcommsg(sys, Msg::Bar);
  color(sys.con, 1);
}

// Mode, submode and digit are reset at the end, so a caller that wants the cursor to stay must
// save and restore them, as correct_pboxlength does.
void dispconfig(System& sys) {
  EditorState& ed = sys.ed;
  if (page_of(ed.mode) == 1) {
    for (int k = 0; k < 4; ++k) {
      for (Mode m = Mode::Pn; is_address_mode(m); m = next(m)) draw_value(sys, m, k);
    }
    for (int j = 0; j < 12; ++j) {
      for (Mode m = Mode::FolderTitle; is_folder_mode(m); m = next(m)) draw_value(sys, m, j);
    }
    ed.mode = kFirstMode;
  } else {
    // Ends only if next() carries m past kLastMode.
    for (Mode m = kFirstPage2Mode; m <= kLastMode; m = next(m)) draw_value(sys, m, 0);
    ed.mode = kFirstPage2Mode;
  }
  ed.submode = 0;
  ed.digit = 0;
  color(sys.con, 1);
}

void dispcommsg(System& sys, Msg message) {
  const int commsg = static_cast<int>(message);
  Screen& s = sys.screen();
  s.move(2, kMessageRow);
  color(sys.con, 2);
  // Blanks columns 2 to 78, which clears a longer earlier message and spares the frame at columns
  // 1 and 79.
  s.write(std::string(77, ' '));
  s.move(2, kMessageRow);
  if (commsg == 1) {
    for (const auto& piece : kCommandBar) {
      color(sys.con, 4);
      s.write(piece[0]);
      color(sys.con, 2);
      s.write(piece[1]);
    }
  } else if (commsg >= 2 && commsg <= 18) {
    // Message 2 is entry 0 and message 18 is entry 16. Typed names and result words go right
    // behind the text: both file name prompts have 34 characters, so from column 2 the name starts
    // at column 36, which commands.cpp relies on.
    s.write(kMessages[commsg - 2]);
  }
  color(sys.con, 1);
  // Drops keys typed ahead, so that a waiting Y cannot answer a question that has only just
  // appeared.
  clr_con(sys.con);
}

void clr_con(Console& con) {
  while (con.key_waiting()) con.read_key();
}

}  // namespace k55
