// Where the programmes keep their state between runs (the virtual pager's
// memory, the backups, what else they keep there), and the rules that keep
// it the user's alone: no other user may steer what is written there.
#pragma once

#include <sys/types.h>

#include <string>

namespace k55 {

// New folders of the state are made with this mode, new files with that one.
inline constexpr mode_t kStateFolderMode = 0700;
inline constexpr mode_t kStateFileMode = 0600;

// $XDG_STATE_HOME/k55eedi, else ~/.local/state/k55eedi.
std::string state_dir();
// The same from the two values given (either may be null); without HOME the
// account's home folder counts.
std::string state_dir(const char* xdg_state_home, const char* home);
// pager.bin in the state folder.
std::string default_memory_path();
std::string default_memory_path(const char* xdg_state_home, const char* home);

// Whether nobody but this user (and root) can change what the folder `dir`
// holds: it and every folder above it are this user's or root's and written
// by no one else, but that a folder above it may be sticky (as /tmp). False
// with a message saying what to fix.
bool steady_folder(const std::string& dir, std::string* error);
// Makes `dir` when it is missing, with the missing folders above it, each
// kStateFolderMode, then checks it as steady_folder does.
bool make_state_folder(const std::string& dir, std::string* error);
// The folder `name` of the state folder (the state folder itself when
// `name` is empty), made and checked as above; empty, with a message, when
// it cannot be used.
std::string state_subfolder(const std::string& name, std::string* error);
// open(2) of a file of the state with these flags (O_CREAT, O_EXCL,
// O_APPEND, ...), never through a symbolic link; a new file gets
// kStateFileMode. Its descriptor, or -1 with errno set.
int open_state_file(const std::string& path, int flags);

}  // namespace k55
