#include "pager/memory_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "files/durable.h"
#include "files/state_path.h"

namespace k55::pager {

namespace {

void fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
}

std::string errno_text() {
  return std::strerror(errno);
}

// The mode the file has, or the one a new file of the state gets.
mode_t mode_for(const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  return kStateFileMode;
}

std::string in_use_text(const std::string& path) {
  return "pager memory file " + path + " is in use (another k55eedi or k55tool has it)";
}

}  // namespace

std::optional<Memory> load_memory_file(const std::string& path, std::string* error) {
  std::string kind;
  const int fd = open_regular(path, O_RDONLY, 0, &kind);
  if (fd < 0 && !kind.empty()) {
    fail(error, "cannot read pager memory file " + path + ": " + kind + ", not a regular file");
    return std::nullopt;
  }
  if (fd < 0 && errno == ENOENT) {
    std::string why;
    if (!make_state_folder(directory_of(path), &why)) {
      fail(error, "pager memory file " + path + ": " + why);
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
  if (::fstat(fd, &info) != 0) {
    fail(error, "cannot read pager memory file " + path + ": " + errno_text());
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
  const std::string target = followed(path);
  if (::access(target.c_str(), W_OK) != 0 || ::access(directory_of(target).c_str(), W_OK) != 0) {
    fail(error, "pager memory file " + path + " cannot be replaced: " + errno_text());
    return std::nullopt;
  }
  return memory;
}

namespace {

// 0, or the errno of the step that failed.
int store_whole(const std::string& path, const Memory& memory, int* lock_fd) {
  // The file a link points to is replaced, and keeps its mode.
  const std::string target = followed(path);
  const mode_t mode = mode_for(target);
  std::string temp = temp_template(target);
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  bool good =
      ::fchmod(fd, mode) == 0 && write_all(fd, memory.data(), memory.size()) && ::fsync(fd) == 0;
  // The new file is locked before it takes the old one's place, so that the
  // lock never lapses.
  if (good && lock_fd != nullptr) good = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  good = good && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!good) {
    const int cause = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return cause;
  }
  if (lock_fd != nullptr) {
    if (*lock_fd >= 0) ::close(*lock_fd);
    *lock_fd = fd;
  } else if (::close(fd) != 0) {
    return errno;
  }
  // The rename should reach the disk too; the new file is in place either way.
  sync_directory(directory_of(target));
  return 0;
}

}  // namespace

bool save_memory_file(const std::string& path, const Memory& memory, std::string* error) {
  const int cause = store_whole(path, memory, nullptr);
  if (cause == 0) return true;
  fail(error, "cannot write pager memory file " + path + ": " + std::strerror(cause));
  return false;
}

int lock_memory_file(const std::string& path, std::string* error, bool* in_use) {
  const std::string target = followed(path);
  // A store renames a new file over the one locked here; the lock then
  // holds the new file, and a lock on the old one counts for nothing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string kind;
    const int fd = open_regular(target, O_RDONLY, 0, &kind);
    if (fd < 0) {
      fail(error, "cannot read pager memory file " + path + ": " +
                      (kind.empty() ? errno_text() : kind + ", not a regular file"));
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int cause = errno;
      ::close(fd);
      if (cause == EWOULDBLOCK && in_use != nullptr) *in_use = true;
      fail(error, cause == EWOULDBLOCK
                      ? in_use_text(path)
                      : "cannot lock pager memory file " + path + ": " + std::strerror(cause));
      return -1;
    }
    struct stat held {};
    struct stat now {};
    if (::fstat(fd, &held) == 0 && ::stat(target.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  if (in_use != nullptr) *in_use = true;
  fail(error, in_use_text(path));
  return -1;
}

FilePager::FilePager(const Clock& clock, std::string path, const Memory& memory, Faults faults,
                     int lock_fd)
    : path_(std::move(path)), lock_fd_(lock_fd), pager_(clock, memory, faults) {
  pager_.on_store([this](const Memory& stored) {
    const int cause = store_whole(path_, stored, &lock_fd_);
    if (cause != 0) store_error_ = std::strerror(cause);
    return cause == 0;
  });
}

FilePager::~FilePager() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::string FilePager::take_store_error() {
  return std::exchange(store_error_, std::string());
}

std::unique_ptr<FilePager> FilePager::open(const Clock& clock, const std::string& path,
                                           Faults faults, std::string* error, bool* in_use) {
  // Another user who may write to either folder could steer every store, and
  // a programme run as root with it, to a file of their choice.
  std::string why;
  const std::string folder = directory_of(path);
  const std::string target_folder = directory_of(followed(path));
  if (!make_state_folder(folder, &why) ||
      (target_folder != folder && !steady_folder(target_folder, &why))) {
    fail(error, "pager memory file " + path + ": " + why);
    return nullptr;
  }
  remove_stale_temps(target_folder);
  // Made first when missing, so that there is a file to lock.
  if (!load_memory_file(path, error)) return nullptr;
  const int lock_fd = lock_memory_file(path, error, in_use);
  if (lock_fd < 0) return nullptr;
  // Read again under the lock: another programme may have stored since.
  const std::optional<Memory> memory = load_memory_file(path, error);
  if (!memory) {
    ::close(lock_fd);
    return nullptr;
  }
  return std::unique_ptr<FilePager>(new FilePager(clock, path, *memory, faults, lock_fd));
}

}  // namespace k55::pager
