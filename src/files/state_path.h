// Where the programme keeps its state between runs: the virtual pager's
// memory, and the backups beside it.
#pragma once

#include <string>

namespace k55 {

// The folder of the programme's state: $XDG_STATE_HOME/k55eedi, else
// ~/.local/state/k55eedi, from the two values given (either may be null).
std::string state_dir(const char* xdg_state_home, const char* home);
// A folder of the state folder, such as `runs`, made (with its parents) when
// missing, open to its owner alone; its path, or empty with *error saying why.
std::string make_state_subfolder(const std::string& state, const char* name, std::string* error);

// $XDG_STATE_HOME/k55eedi/pager.bin, else ~/.local/state/k55eedi/pager.bin.
std::string default_memory_path();
// The same from the two values given (either may be null); without HOME the
// account's home folder counts.
std::string default_memory_path(const char* xdg_state_home, const char* home);

}  // namespace k55
