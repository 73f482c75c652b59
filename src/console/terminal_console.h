// The console on a real terminal, through ncursesw: renders the screen model
// with the PC's colours and glyphs, and reads raw bytes that the key decoder
// turns into key words. Raw mode, so that three control keys act here, the
// same in every state: Ctrl+C is Esc (typed during a transfer, it waits for
// the next key the programme reads, so that no transfer is cut short),
// Ctrl+Z suspends the programme, Ctrl+\ raises SIGQUIT.
//
// A terminal smaller than 80 x 25 shows a notice with the size it needs until
// it is enlarged; keys pressed meanwhile do not reach the programme, since the
// operator cannot see what they would do. Esc (or Ctrl+C) and then Y quit
// from the notice.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/key_decoder.h"

struct screen;  // the ncurses SCREEN

namespace k55 {

class TerminalConsole : public Console {
 public:
  // Thrown by read_key() when the operator quits from the size notice.
  struct QuitRequest {};

  // Takes the terminal of standard input and output. Nothing, with the reason
  // in *error, when it cannot, or when it cannot place the cursor. ESCDELAY
  // sets the Esc timeout.
  static std::unique_ptr<TerminalConsole> open(std::string* error);
  // Gives the terminal back as it was: modes, cursor, colours.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  uint16_t read_key() override;
  bool key_waiting() override;
  void present() override;
  // A line of ASCII text in row 26, shown only when the terminal has more than 25 rows.
  void set_status_line(std::string text);

 private:
  struct Drawn {
    uint64_t generation;
    int lines;
    int cols;
    bool operator==(const Drawn&) const = default;
  };

  TerminalConsole(::screen* term, int cursor_shape, KeyDecoder::Millis esc_timeout);
  bool too_small() const;
  void render();
  void draw_screen();
  void draw_notice();
  void draw_status_line();
  // Takes one byte or resize, waiting at most `wait_ms` (-1: no limit); false
  // when none came, and then a pending sequence that has lapsed is resolved.
  bool take_input(int wait_ms);
  int ms_to_deadline() const;
  // While the notice shows, keys answer it instead of reaching the programme.
  void answer_notice();
  void suspend();
  void colour(uint8_t attr, unsigned* curses_attr, short* pair);

  ::screen* term_;
  int cursor_shape_;
  bool colours_;
  bool colours16_;
  std::array<short, 256> pairs_{};
  short next_pair_ = 1;
  std::string status_;
  std::optional<Drawn> drawn_;
  KeyDecoder decoder_;
  bool interrupted_ = false;  // Ctrl+C not yet taken as Esc
  bool quit_asked_ = false;   // the notice asks whether to quit
  bool quit_confirmed_ = false;
};

// Gives the terminal back from a signal or crash handler: only write(2) and
// tcsetattr(3), so it is async-signal-safe. Does nothing while no console is open.
void terminal_emergency_restore();

}  // namespace k55
