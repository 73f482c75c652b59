#include "pager/memory_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/durable.h"

namespace k55::pager {

namespace {

namespace fs = std::filesystem;

void fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
}

std::string errno_text() {
  return std::strerror(errno);
}

std::string home_directory(const char* home) {
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : ".";
}

}  // namespace

std::string default_memory_path() {
  return default_memory_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::string default_memory_path(const char* xdg_state_home, const char* home) {
  // The XDG rule: a relative value is ignored.
  const fs::path base = xdg_state_home != nullptr && xdg_state_home[0] == '/'
                            ? fs::path(xdg_state_home)
                            : fs::path(home_directory(home)) / ".local" / "state";
  return (base / "k55eedi" / "pager.bin").string();
}

std::optional<Memory> load_memory_file(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    fs::create_directories(directory_of(path), ec);
    if (ec) {
      fail(error, "cannot create the directory of pager memory file " + path + ": " + ec.message());
      return std::nullopt;
    }
    const Memory fresh = as_shipped();
    if (!save_memory_file(path, fresh, error)) return std::nullopt;
    return fresh;
  }
  if (fd < 0) {
    fail(error, "cannot read pager memory file " + path + ": " + errno_text());
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    fail(error, "cannot read pager memory file " + path + ": not a regular file");
    ::close(fd);
    return std::nullopt;
  }
  if (info.st_size != kConfigBytes) {
    fail(error, "pager memory file " + path + " holds " + std::to_string(info.st_size) +
                    " bytes, not " + std::to_string(kConfigBytes) + "; it is left as it is");
    ::close(fd);
    return std::nullopt;
  }
  Memory memory{};
  const bool whole = read_all(fd, memory.data(), memory.size());
  const int read_errno = errno;
  ::close(fd);
  if (!whole) {
    fail(error, "cannot read pager memory file " + path + ": " + std::strerror(read_errno));
    return std::nullopt;
  }
  // Each store renames a new file into the directory: it must take one.
  if (::access(path.c_str(), W_OK) != 0 || ::access(directory_of(path).c_str(), W_OK) != 0) {
    fail(error, "pager memory file " + path + " cannot be replaced: " + errno_text());
    return std::nullopt;
  }
  return memory;
}

bool save_memory_file(const std::string& path, const Memory& memory, std::string* error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    fail(error, "cannot write pager memory file " + path + ": " + errno_text());
    return false;
  }
  const bool written = write_all(fd, memory.data(), memory.size()) && ::fsync(fd) == 0;
  const int write_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int cause = !written ? write_errno : errno;
    ::unlink(temp.c_str());
    fail(error, "cannot write pager memory file " + path + ": " + std::strerror(cause));
    return false;
  }
  // The rename should reach the disk too; the new file is in place either way.
  sync_directory(directory_of(path));
  return true;
}

FilePager::FilePager(const Clock& clock, std::string path, const Memory& memory, Faults faults)
    : path_(std::move(path)), pager_(clock, memory, faults) {
  pager_.on_store([this](const Memory& stored) {
    std::string error;
    if (!save_memory_file(path_, stored, &error) && save_error_.empty()) save_error_ = error;
  });
}

std::unique_ptr<FilePager> FilePager::open(const Clock& clock, const std::string& path,
                                           Faults faults, std::string* error) {
  const std::optional<Memory> memory = load_memory_file(path, error);
  if (!memory) return nullptr;
  return std::unique_ptr<FilePager>(new FilePager(clock, path, *memory, faults));
}

}  // namespace k55::pager
