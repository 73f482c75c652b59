/*
 * Builds the notice as one string without line breaks, which the terminal console wraps to the
 * width it has.
 */
#include "console/size_notice.h"

#include "console/screen.h"

namespace k55 {

std::string size_notice(int cols, int rows, bool quit_asked) {
  std::string text = "k55eedi needs a terminal of 80 x 25; this one is " + std::to_string(cols) +
                     " x " + std::to_string(rows) + ". ";
  // The question replaces the advice on enlarging, but the two sizes still come first.
  if (quit_asked) return text + "Quit k55eedi? Press Y to quit, any other key to go on.";
  text += "Please enlarge it, or press Esc and then Y to quit.";
  // 80 x 24 is most terminals' first size: say where each sets its rows.
  if (rows < Screen::kRows) {
    // Hangs on the rows alone: 80 x 24 gets this advice, 70 x 25 does not.
    text +=
        " For a 25th row: drag the window's lower edge down one row; or set 25 rows as the "
        "terminal size: xterm -geometry 80x25, GNOME Terminal's Preferences (the profile's "
        "Initial terminal size), Konsole's Edit Current Profile (General, Terminal size), "
        "PuTTY's Window settings (Rows). Within tmux the window is one row less than the "
        "terminal, for tmux's status line.";
  }
  return text;
}

}  // namespace k55
