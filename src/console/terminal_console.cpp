#include "console/terminal_console.h"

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
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/fit_text.h"
#include "console/keys.h"
#include "console/size_notice.h"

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
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  size_t len = std::strlen(cap);
  if (emergency.reset_len + len > sizeof emergency.reset) return;
  std::memcpy(emergency.reset + emergency.reset_len, cap, len);
  emergency.reset_len += len;
}

void arm_emergency_restore(const termios& modes) {
  emergency.modes = modes;
  emergency.reset_len = 0;
  // Cleared before the main screen comes back, for terminals that have none other.
  for (const char* name : {"sgr0", "op", "cnorm", "clear", "rmcup"}) add_capability(name);
  emergency.armed = 1;
}

// The PC's colour order (blue, green, cyan, red ...) in curses numbers.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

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

// Control bytes that act at once instead of being keys.
constexpr int kCtrlC = 0x03;
constexpr int kCtrlZ = 0x1A;
constexpr int kCtrlBackslash = 0x1C;

// The screen needs the cursor placed anywhere; a terminal that cannot would
// show it as garbage.
bool can_show_screen() {
  const char* cup = tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1) && tigetflag("hc") <= 0;
}

}  // namespace

void terminal_emergency_restore() {
  if (!emergency.armed) return;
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
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    *error = "standard input is not a terminal.";
    return nullptr;
  }
  const char* name = std::getenv("TERM");
  const std::string type = std::string("the terminal of type \"") + (name ? name : "") + "\"";
  ::screen* term = newterm(nullptr, stdout, stdin);
  if (term == nullptr) {
    *error = "cannot use " + type + ": the terminfo database does not know it.";
    return nullptr;
  }
  set_term(term);
  if (!can_show_screen()) {
    endwin();
    delscreen(term);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    *error = "cannot show the screen on " + type +
             ": it cannot place the cursor. Run k55eedi in a terminal such as xterm, "
             "with TERM set to its type.";
    return nullptr;
  }
  arm_emergency_restore(modes);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // The PC's cursor blinks: the very visible shape where the terminal has one.
  int shape = curs_set(2) == ERR ? 1 : 2;
  return std::unique_ptr<TerminalConsole>(
      new TerminalConsole(term, shape, esc_timeout_from(std::getenv("ESCDELAY"))));
}

TerminalConsole::TerminalConsole(::screen* term, int cursor_shape, KeyDecoder::Millis esc_timeout)
    : term_(term),
      cursor_shape_(cursor_shape),
      colours_(has_colors()),
      colours16_(false),
      decoder_(esc_timeout) {
  if (colours_) {
    start_color();
    colours16_ = COLORS >= 16;
  }
}

TerminalConsole::~TerminalConsole() {
  // Nothing of the programme, status line included, stays on a terminal
  // without a screen of its own.
  werase(stdscr);
  wrefresh(stdscr);
  curs_set(1);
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
  wmove(stdscr, row - 1, col - 1);
  curs_set(cursor_shape_);
}

void TerminalConsole::draw_status_line() {
  if (LINES <= Screen::kRows) return;
  const std::string shown = fit_status(status_, static_cast<size_t>(std::max(COLS, 0)));
  mvwaddnstr(stdscr, Screen::kRows, 0, shown.c_str(), COLS);
}

void TerminalConsole::draw_notice() {
  const std::string text = size_notice(COLS, LINES, quit_asked_);
  std::vector<std::string> lines = wrap(text, std::max(COLS, 1));
  for (int i = 0; i < static_cast<int>(lines.size()) && i < LINES; ++i) {
    mvwaddnstr(stdscr, i, 0, lines[i].c_str(), COLS);
  }
  curs_set(0);
}

uint16_t TerminalConsole::read_key() {
  for (;;) {
    answer_notice();
    if (quit_confirmed_) throw QuitRequest();
    present();
    if (!too_small()) {
      if (std::optional<uint16_t> word = decoder_.next_key()) return *word;
      if (interrupted_) {
        interrupted_ = false;
        return key::Esc;
      }
    }
    take_input(ms_to_deadline());
  }
}

bool TerminalConsole::key_waiting() {
  while (!decoder_.has_key() && take_input(0)) {
  }
  decoder_.tick(now_ms());
  answer_notice();
  return !too_small() && decoder_.has_key();
}

void TerminalConsole::answer_notice() {
  if (!too_small()) {
    quit_asked_ = false;
    return;
  }
  bool escape = std::exchange(interrupted_, false);
  while (std::optional<uint16_t> word = decoder_.next_key()) {
    if (quit_asked_) {
      quit_confirmed_ = (*word & 0xFF) == 'Y' || (*word & 0xFF) == 'y';
      quit_asked_ = false;
    } else {
      quit_asked_ = *word == key::Esc;
    }
    drawn_.reset();
  }
  if (escape && !quit_asked_) {
    quit_asked_ = true;
    drawn_.reset();
  }
}

// As a shell's job control does it: the terminal as it was while stopped,
// the whole screen again on `fg`. Where Ctrl+Z is meant to do nothing (a
// parent without job control ignores SIGTSTP), nothing is done.
void TerminalConsole::suspend() {
  struct sigaction old {};
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  endwin();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &old, nullptr);
  clearok(curscr, TRUE);
  drawn_.reset();
  present();
}

int TerminalConsole::ms_to_deadline() const {
  std::optional<KeyDecoder::Millis> deadline = decoder_.deadline();
  if (!deadline) return -1;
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
  // A resize is seen by present().
  if (c == KEY_RESIZE || c < 0 || c > 0xFF) return true;
  if (c == kCtrlC) {
    interrupted_ = true;
  } else if (c == kCtrlZ) {
    suspend();
  } else if (c == kCtrlBackslash) {
    std::raise(SIGQUIT);
  } else {
    decoder_.feed(static_cast<uint8_t>(c), now);
  }
  return true;
}

}  // namespace k55
