// Where the programme keeps its state between runs: the virtual pager's
// memory, and the backups beside it.
#pragma once

#include <string>

namespace k55 {

// $XDG_STATE_HOME/k55eedi/pager.bin, else ~/.local/state/k55eedi/pager.bin.
std::string default_memory_path();
// The same from the two values given (either may be null); without HOME the
// account's home folder counts.
std::string default_memory_path(const char* xdg_state_home, const char* home);

}  // namespace k55
