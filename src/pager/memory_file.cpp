#include "pager/memory_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
mode_t mode_for(const HeldFile& file) {
  struct stat st;
  if (::fstatat(file.folder.fd(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return st.st_mode & 07777;
  }
  return kStateFileMode;
}

std::string in_use_text(const std::string& path) {
  return "pager memory file " + path + " is in use (another k55eedi or k55tool has it)";
}

int open_held(const HeldFile& file, std::string* kind) {
  return open_regular(file.name, O_RDONLY | O_NOFOLLOW, 0, kind, file.folder.fd());
}

// 0, or the errno of the step that failed.
int store_whole(const HeldFile& file, const Memory& memory, int* lock_fd) {
  // The file a link points to is replaced, and keeps its mode.
  const mode_t mode = mode_for(file);
  const int dir = file.folder.fd();
  std::string temp;
  const int fd = make_temp_at(dir, &temp);
  if (fd < 0) return errno;
  bool good =
      ::fchmod(fd, mode) == 0 && write_all(fd, memory.data(), memory.size()) && ::fsync(fd) == 0;
  // The new file is locked before it takes the old one's place, so that the
  // lock never lapses.
  if (good && lock_fd != nullptr) good = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  good = good && ::renameat(dir, temp.c_str(), dir, file.name.c_str()) == 0;
  if (!good) {
    const int cause = errno;
    ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    return cause;
  }
  if (lock_fd != nullptr) {
    if (*lock_fd >= 0) ::close(*lock_fd);
    *lock_fd = fd;
  } else if (::close(fd) != 0) {
    return errno;
  }
  // The rename should reach the disk too; the new file is in place either way.
  sync_folder(file.folder);
  return 0;
}

std::optional<Memory> load_held(const HeldFile& file, std::string* error) {
  const std::string& path = file.path;
  std::string kind;
  const int fd = open_held(file, &kind);
  if (fd < 0 && !kind.empty()) {
    fail(error, "cannot read pager memory file " + path + ": " + kind + ", not a regular file");
    return std::nullopt;
  }
  if (fd < 0 && errno == ENOENT) {
    const Memory fresh = as_shipped();
    if (const int cause = store_whole(file, fresh, nullptr); cause != 0) {
      fail(error, "cannot write pager memory file " + path + ": " + std::strerror(cause));
      return std::nullopt;
    }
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
  // Each store renames a new file into the folder: it must take one.
  const int dir = file.folder.fd();
  if (::faccessat(dir, file.name.c_str(), W_OK, 0) != 0 || ::faccessat(dir, ".", W_OK, 0) != 0) {
    fail(error, "pager memory file " + path + " cannot be replaced: " + errno_text());
    return std::nullopt;
  }
  return memory;
}

// The file locked for this programme alone: its descriptor, or -1 and a
// message (and *in_use set when another programme holds it). Never waits.
int lock_held(const HeldFile& file, std::string* error, bool* in_use) {
  const std::string& path = file.path;
  // A store renames a new file over the one locked here; the lock then
  // holds the new file, and a lock on the old one counts for nothing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string kind;
    const int fd = open_held(file, &kind);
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
    if (::fstat(fd, &held) == 0 &&
        ::fstatat(file.folder.fd(), file.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  if (in_use != nullptr) *in_use = true;
  fail(error, in_use_text(path));
  return -1;
}

// The file and the folders on the way to it, judged; missing folders made.
HeldFile hold_memory_file(const std::string& path, std::string* error) {
  std::string why;
  HeldFile file = hold_file(path, true, &why);
  if (!file.folder) fail(error, "pager memory file " + path + ": " + why);
  return file;
}

}  // namespace

std::optional<Memory> load_memory_file(const std::string& path, std::string* error) {
  const HeldFile file = hold_memory_file(path, error);
  if (!file.folder) return std::nullopt;
  return load_held(file, error);
}

bool save_memory_file(const std::string& path, const Memory& memory, std::string* error) {
  const HeldFile file = hold_memory_file(path, error);
  if (!file.folder) return false;
  const int cause = store_whole(file, memory, nullptr);
  if (cause != 0)
    fail(error, "cannot write pager memory file " + path + ": " + std::strerror(cause));
  return cause == 0;
}

FilePager::FilePager(const Clock& clock, HeldFile file, const Memory& memory, Faults faults,
                     int lock_fd)
    : file_(std::move(file)), lock_fd_(lock_fd), pager_(clock, memory, faults) {
  pager_.on_store([this](const Memory& stored) {
    const int cause = store_whole(file_, stored, &lock_fd_);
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
  // Another user who may write to a folder on the way could steer every
  // store, and a programme run as root with it, to a file of their choice;
  // each store goes to the folder judged here.
  HeldFile file = hold_memory_file(path, error);
  if (!file.folder) return nullptr;
  remove_stale_temps(file.folder.fd());
  // Made first when missing, so that there is a file to lock.
  if (!load_held(file, error)) return nullptr;
  const int lock_fd = lock_held(file, error, in_use);
  if (lock_fd < 0) return nullptr;
  // Read again under the lock: another programme may have stored since.
  const std::optional<Memory> memory = load_held(file, error);
  if (!memory) {
    ::close(lock_fd);
    return nullptr;
  }
  return std::unique_ptr<FilePager>(
      new FilePager(clock, std::move(file), *memory, faults, lock_fd));
}

}  // namespace k55::pager
