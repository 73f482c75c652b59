#include "files/state_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace k55 {

namespace {

namespace fs = std::filesystem;

std::string home_directory(const char* home) {
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : ".";
}

}  // namespace

std::string default_memory_path() {
  return default_memory_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::string state_dir(const char* xdg_state_home, const char* home) {
  // The XDG rule: a relative value is ignored.
  const fs::path base = xdg_state_home != nullptr && xdg_state_home[0] == '/'
                            ? fs::path(xdg_state_home)
                            : fs::path(home_directory(home)) / ".local" / "state";
  return (base / "k55eedi").string();
}

std::string make_state_subfolder(const std::string& state, const char* name, std::string* error) {
  const fs::path folder = fs::path(state) / name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) {
    *error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return {};
  }
  return folder.string();
}

std::string default_memory_path(const char* xdg_state_home, const char* home) {
  return (fs::path(state_dir(xdg_state_home, home)) / "pager.bin").string();
}

}  // namespace k55
