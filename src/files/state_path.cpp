#include "files/state_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace k55 {

namespace {

namespace fs = std::filesystem;

std::string home_directory(const char* home) {
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : ".";
}

bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

std::string owner_name(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name
                                                       : "uid " + std::to_string(uid);
}

// A folder of the state, or one above it: the user's or root's, and where
// others may write only above it, and only when they cannot take away or
// replace what is the user's there (a sticky folder such as /tmp).
bool steady(const std::string& dir, bool above, std::string* error) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return fail(error, dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail(error, dir + " is not a folder");
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return fail(error, "folder " + dir + " belongs to " + owner_name(st.st_uid) +
                           ", not to you: use a folder of your own");
  }
  const bool written_by_others = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (written_by_others && (!above || (st.st_mode & S_ISVTX) == 0)) {
    return fail(error, "folder " + dir + " can be written by other users: chmod go-w " + dir);
  }
  return true;
}

// `dir` as it is on the disk (a link is judged by where it leads), and
// every folder above it.
bool steady_from(const std::string& dir, bool above, std::string* error) {
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return fail(error, "folder " + dir + ": " + std::strerror(errno));
  const fs::path path = real;
  std::free(real);
  if (!steady(path.string(), above, error)) return false;
  for (fs::path up = path; up != up.root_path();) {
    up = up.parent_path();
    if (!steady(up.string(), true, error)) return false;
  }
  return true;
}

}  // namespace

std::string state_dir() {
  return state_dir(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::string state_dir(const char* xdg_state_home, const char* home) {
  // The XDG rule: a relative value is ignored.
  const fs::path base = xdg_state_home != nullptr && xdg_state_home[0] == '/'
                            ? fs::path(xdg_state_home)
                            : fs::path(home_directory(home)) / ".local" / "state";
  return (base / "k55eedi").string();
}

std::string default_memory_path() {
  return default_memory_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::string default_memory_path(const char* xdg_state_home, const char* home) {
  return (fs::path(state_dir(xdg_state_home, home)) / "pager.bin").string();
}

bool steady_folder(const std::string& dir, std::string* error) {
  return steady_from(dir, false, error);
}

bool make_state_folder(const std::string& dir, std::string* error) {
  // Nothing is made below a folder that others could steer.
  fs::path existing = dir;
  while (::access(existing.c_str(), F_OK) != 0 && existing.has_relative_path() && existing != ".") {
    existing = existing.parent_path().empty() ? "." : existing.parent_path();
  }
  if (existing != fs::path(dir) && !steady_from(existing.string(), true, error)) return false;
  fs::path made;
  for (const fs::path& part : fs::path(dir)) {
    made /= part;
    if (::mkdir(made.c_str(), kStateFolderMode) != 0 && errno != EEXIST) {
      return fail(error, "cannot create the folder " + made.string() + ": " + std::strerror(errno));
    }
  }
  return steady_folder(dir, error);
}

std::string state_subfolder(const std::string& name, std::string* error) {
  const std::string dir = name.empty() ? state_dir() : (fs::path(state_dir()) / name).string();
  return make_state_folder(dir, error) ? dir : std::string();
}

int open_state_file(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, kStateFileMode);
}

}  // namespace k55
