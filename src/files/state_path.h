// Where the programmes keep their state between runs (the virtual pager's
// memory, the backups, what else they keep there), and the rules that keep
// it the user's alone: no other user may steer what is written there.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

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

// A folder judged as it was reached and held open from then on: what is
// made or opened through it lands in the folder that was judged, whatever
// becomes of its name meanwhile. Empty (false) when it could not be held.
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  // A descriptor for the *at calls (openat, mkdirat, renameat, ...).
  int fd() const { return fd_; }
  // The folder's name as it was given, for messages.
  const std::string& path() const { return path_; }
  // `name` in the folder, for messages.
  std::string file(const std::string& name) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// The folder `dir`, walked from the root one folder at a time (each opened
// through the one before it, never through a symbolic link) and judged on
// the way: nobody but this user (and root) can change what it holds. Every
// folder is this user's or root's and written by no one else, but that a
// folder above `dir` may be sticky (as /tmp); a symbolic link on the way is
// judged as the folder holding it, then followed and what it leads to is
// judged in turn. Empty, with a message saying what to fix, when it fails.
HeldFolder hold_folder(const std::string& dir, std::string* error);
// The same, making each missing folder on the way kStateFolderMode.
HeldFolder make_state_folder(const std::string& dir, std::string* error);
// Whether hold_folder would hold `dir`.
bool steady_folder(const std::string& dir, std::string* error);
// The folder `name` of the state folder (the state folder itself when
// `name` is empty), made and checked as above.
HeldFolder state_subfolder(const std::string& name, std::string* error);

// A file a folder holds, reached without following a symbolic link at its
// own name: the folder where the file is, held, and its name there.
struct HeldFile {
  HeldFolder folder;
  std::string name;
  std::string path;  // as given, for messages
};
// The file `path` (a link at its name is judged, as a link on the way to a
// folder is, and followed, so that a store replaces the file it leads to);
// its folder made when `make`. The folder empty, with a message, when the
// way to it fails the state folder's rules.
HeldFile hold_file(const std::string& path, bool make, std::string* error);

// openat(2) of the state file `name` in `folder` with these flags (O_CREAT,
// O_EXCL, O_APPEND, ...), never through a symbolic link; a new file gets
// kStateFileMode. Its descriptor, or -1 with errno set.
int open_state_file(const HeldFolder& folder, const std::string& name, int flags);
// Puts the entries of the folder on the disk, so that a rename into it lasts.
bool sync_folder(const HeldFolder& folder);

// Whether the open file is kept as the state folder's files are: this
// user's and written by no one else, so that no other user can add to it.
// For a file given by name (a run's journal), opened with O_NOFOLLOW: the
// folder that holds it may be shared. False, with the fix, when not;
// `what` says what the file is ("journal").
bool owned_alone(int fd, const std::string& path, const std::string& what, std::string* error);

}  // namespace k55
