// The console on a real terminal, through ncursesw: renders the screen model
// with the PC's colours and glyphs, and reads raw bytes that the key decoder
// turns into key words. Raw mode, so Ctrl+C is an ordinary key, as on the PC.
//
// A terminal smaller than 80 x 25 shows a notice with the size it needs until
// it is enlarged; keys pressed meanwhile are ignored, since the operator cannot
// see what they would do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/console.h"
#include "shell/key_decoder.h"

struct screen;  // the ncurses SCREEN

namespace k55 {

class TerminalConsole : public Console {
 public:
  // Takes the terminal of standard input and output. Nothing, with the reason
  // in *error, when it cannot.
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

  TerminalConsole(::screen* term, int cursor_shape);
  bool too_small() const;
  void render();
  void draw_screen();
  void draw_notice();
  void draw_status_line();
  // Takes one byte or resize, waiting at most `wait_ms` (-1: no limit); false
  // when none came, and then a pending sequence that has lapsed is resolved.
  bool take_input(int wait_ms);
  int ms_to_deadline() const;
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
};

// Gives the terminal back from a signal or crash handler: only write(2) and
// tcsetattr(3), so it is async-signal-safe. Does nothing while no console is open.
void terminal_emergency_restore();

}  // namespace k55
