/*
 * Draws an in-memory character screen on a terminal through curses and turns the bytes typed there
 * into key words. Opening saves the terminal's modes, starts curses and arms a file-wide restore
 * record; the destructor undoes this, and a signal handler can do so from that record alone.
 * Reading a key loops: present the screen if it changed, ask the decoder for a finished key, else
 * wait for input until the decoder's deadline. Input and drawing share the curses window and its
 * LINES and COLS, so a resize shows up as a changed size at the next present.
 */
#include "shell/terminal_console.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "shell/cp437.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace k55 {

namespace {

// What a signal or crash handler needs to give the terminal back. A handler
// reaches nothing else, so this one record lives here, armed while a console is open.
struct EmergencyRestore {
  volatile sig_atomic_t armed = 0;
  termios modes{};
  char reset[256] = {};
  size_t reset_len = 0;
};
EmergencyRestore emergency;

void add_capability(const char* name) {
  char* cap = tigetstr(name);
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is not a string
  // capability.
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  size_t len = std::strlen(cap);
  // One that does not fit is left out whole, since half an escape sequence would garble the
  // terminal.
  if (emergency.reset_len + len > sizeof emergency.reset) return;
  std::memcpy(emergency.reset + emergency.reset_len, cap, len);
  emergency.reset_len += len;
}

// Needs curses started, because tigetstr reads the terminal's loaded description. The flag is set
// last, so a signal before then finds nothing to act on.
void arm_emergency_restore(const termios& modes) {
  emergency.modes = modes;
  emergency.reset_len = 0;
  for (const char* name : {"sgr0", "op", "cnorm", "rmcup"}) add_capability(name);
  emergency.armed = 1;
}

// The PC's colour order (blue, green, cyan, red ...) in curses numbers.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

// The steady clock keeps key deadlines unaffected by changes to the system time.
KeyDecoder::Millis now_ms() {
  return std::chrono::duration_cast<KeyDecoder::Millis>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// Words of `text` in lines of at most `width` columns.
std::vector<std::string> wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word;
  std::string line;
  while (words >> word) {
    // The 1 is the joining space: at width 10, "needs a" (7) plus "terminal" (8) makes 16, so a
    // new line starts. A word longer than the width gets a line to itself.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The glyphs need a locale that can encode them. A bare ASCII locale is most
// often an unset one in front of a UTF-8 terminal, so UTF-8 is taken then.
void choose_locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

void terminal_emergency_restore() {
  if (!emergency.armed) return;
  // Cleared first, so a second signal during the restore does not start it again.
  emergency.armed = 0;
  const char* p = emergency.reset;
  size_t left = emergency.reset_len;
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) break;  // nothing more can be done from here
    p += n;
    left -= static_cast<size_t>(n);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.modes);
}

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string* error) {
  choose_locale();
  termios modes{};
  // Read before newterm, which changes the modes; these are the ones to give back.
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    *error = "standard input is not a terminal.";
    return nullptr;
  }
  ::screen* term = newterm(nullptr, stdout, stdin);
  if (term == nullptr) {
    const char* name = std::getenv("TERM");
    *error = std::string("cannot use the terminal of type \"") + (name ? name : "") + "\".";
    return nullptr;
  }
  set_term(term);
  arm_emergency_restore(modes);
  raw();
  noecho();
  // Keeps Enter arriving as carriage return instead of being turned into newline.
  nonl();
  // Escape sequences must reach the key decoder as plain bytes, so curses may not fold them into
  // its own key codes.
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // The PC's cursor blinks: the very visible shape where the terminal has one.
  int shape = curs_set(2) == ERR ? 1 : 2;
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(term, shape));
}

TerminalConsole::TerminalConsole(::screen* term, int cursor_shape)
    : term_(term), cursor_shape_(cursor_shape), colours_(has_colors()), colours16_(false) {
  if (colours_) {
    // COLORS is only set by this call, so it has to come before the test for 16.
    start_color();
    colours16_ = COLORS >= 16;
  }
}

TerminalConsole::~TerminalConsole() {
  curs_set(1);
  // The record stays armed until endwin has finished, so a signal in between still restores the
  // terminal.
  endwin();
  emergency.armed = 0;
  delscreen(term_);
}

bool TerminalConsole::too_small() const {
  return LINES < Screen::kRows || COLS < Screen::kCols;
}

void TerminalConsole::present() {
  Drawn now{screen().generation(), LINES, COLS};
  if (drawn_ != now) render();
}

void TerminalConsole::set_status_line(std::string text) {
  status_ = std::move(text);
  // The text is not part of what present() compares, so forgetting the last drawing forces a new
  // one.
  drawn_.reset();
}

void TerminalConsole::render() {
  werase(stdscr);
  if (too_small()) {
    draw_notice();
  } else {
    draw_status_line();
    draw_screen();
  }
  wrefresh(stdscr);
  drawn_ = Drawn{screen().generation(), LINES, COLS};
}

void TerminalConsole::colour(uint8_t attr, unsigned* curses_attr, short* pair) {
  int fg = attr & 0x0F;
  int bg = attr >> 4;
  bool bright = fg & 0x08;
  *curses_attr = bright && !colours16_ ? A_BOLD : A_NORMAL;
  *pair = 0;
  if (!colours_) return;
  // Pairs are made on first use, and 0 marks an attribute without one. Attribute 0x1E is bright
  // yellow on blue: 3 + 8 on 4 with 16 colours, else 3 on 4 in bold. Once pairs run out, new
  // attributes keep pair 0, the terminal's default.
  if (pairs_[attr] == 0 && next_pair_ < COLOR_PAIRS) {
    int extra = colours16_ ? 8 : 0;
    short f = static_cast<short>(kCursesColour[fg & 7] + (bright ? extra : 0));
    short b = static_cast<short>(kCursesColour[bg & 7] + (bg & 0x08 ? extra : 0));
    if (init_pair(next_pair_, f, b) == OK) pairs_[attr] = next_pair_++;
  }
  *pair = pairs_[attr];
}

void TerminalConsole::draw_screen() {
  const Screen& s = screen();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& c = s.cell(col, row);
      wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(c.ch)), L'\0'};
      unsigned attrs = 0;
      short pair = 0;
      colour(c.attr, &attrs, &pair);
      cchar_t cc;
      setcchar(&cc, glyph, attrs, pair, nullptr);
      mvwadd_wch(stdscr, row - 1, col - 1, &cc);
    }
  }
  int col = std::clamp(s.cursor_col(), 1, Screen::kCols);
  int row = std::clamp(s.cursor_row(), 1, Screen::kRows);
  // Placed after the cells, as each cell written moves the curses cursor. The model counts from 1,
  // curses from 0.
  wmove(stdscr, row - 1, col - 1);
  curs_set(cursor_shape_);
}

void TerminalConsole::draw_status_line() {
  if (LINES <= Screen::kRows) return;
  mvwaddnstr(stdscr, Screen::kRows, 0, status_.c_str(), COLS);
}

void TerminalConsole::draw_notice() {
  std::string text = "k55eedi needs a terminal of 80 x 25; this one is " + std::to_string(COLS) +
                     " x " + std::to_string(LINES) + ". Please enlarge it.";
  std::vector<std::string> lines = wrap(text, std::max(COLS, 1));
  for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i) {
    mvwaddnstr(stdscr, i, 0, lines[i].c_str(), COLS);
  }
  curs_set(0);
}

uint16_t TerminalConsole::read_key() {
  for (;;) {
    present();
    if (std::optional<uint16_t> word = decoder_.next_key()) return *word;
    take_input(ms_to_deadline());
  }
}

bool TerminalConsole::key_waiting() {
  while (!decoder_.has_key() && take_input(0)) {
  }
  decoder_.tick(now_ms());
  return decoder_.has_key();
}

int TerminalConsole::ms_to_deadline() const {
  std::optional<KeyDecoder::Millis> deadline = decoder_.deadline();
  if (!deadline) return -1;
  // A deadline already past must give 0, since a negative wait would block without limit.
  return static_cast<int>(std::max<int64_t>(0, (*deadline - now_ms()).count()));
}

bool TerminalConsole::take_input(int wait_ms) {
  wtimeout(stdscr, wait_ms);
  int c = wgetch(stdscr);
  KeyDecoder::Millis now = now_ms();
  if (c == ERR) {
    decoder_.tick(now);
    return false;
  }
  // A resize is seen by present(); bytes typed while the notice shows are dropped.
  if (c != KEY_RESIZE && c >= 0 && c <= 0xFF && !too_small()) {
    decoder_.feed(static_cast<uint8_t>(c), now);
  }
  return true;
}

}  // namespace k55
