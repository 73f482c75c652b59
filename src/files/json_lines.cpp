#include "files/json_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/durable.h"

namespace k55 {

namespace {

// A write lock on the whole file: a lock of the process (not flock), so that
// a second run is told the first one's process.
struct flock whole_file() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Another programme adds its line in a moment; one that holds the file for
// longer (stopped, or a disk that hangs) is given up on, so that a wait
// never holds up a transfer for long.
constexpr int kLockTries = 200;
constexpr struct timespec kLockPause = {0, 10'000'000};  // 10 ms: two seconds in all

bool take_lock(int fd, JsonLines::Lock how) {
  const struct flock lock = whole_file();
  for (int tries = 1;; ++tries) {
    if (::fcntl(fd, F_SETLK, &lock) == 0) return true;
    const bool held = errno == EACCES || errno == EAGAIN;
    if (!held || how == JsonLines::Lock::refuse || tries == kLockTries) return false;
    ::nanosleep(&kLockPause, nullptr);
    errno = EAGAIN;
  }
}

std::string holder_of(int fd) {
  struct flock holder = whole_file();
  if (::fcntl(fd, F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK) return {};
  return "process " + std::to_string(holder.l_pid);
}

}  // namespace

JsonLines::~JsonLines() {
  close();
}

JsonLines::Opened JsonLines::open(const std::string& path, int flags, mode_t mode, Lock lock,
                                  std::string* why, const HeldFolder* in) {
  close();
  const int at = in != nullptr ? in->fd() : AT_FDCWD;
  struct stat st {};
  const bool fresh = ::fstatat(at, path.c_str(), &st, 0) != 0 && errno == ENOENT;
  std::string kind;
  fd_ = open_regular(path, flags | O_RDWR | O_APPEND, mode, &kind, at);
  if (fd_ < 0) {
    const int cause = errno;
    *why = kind.empty() ? std::strerror(cause) : kind + ", not a regular file";
    errno = cause;
    return Opened::unusable;
  }
  if (!take_lock(fd_, lock)) {
    const int cause = errno;
    const bool held = cause == EACCES || cause == EAGAIN;
    *why = held ? holder_of(fd_) : std::strerror(cause);
    close();
    errno = cause;
    return held ? Opened::in_use : Opened::unlockable;
  }
  if (fresh && !(in != nullptr ? sync_folder(*in) : sync_directory(directory_of(path)))) {
    const int cause = errno;
    *why = std::strerror(cause);
    close();
    errno = cause;
    return Opened::unusable;
  }
  return Opened::ok;
}

bool JsonLines::write_whole(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = calls_.write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool JsonLines::sync() {
  while (calls_.fsync(fd_) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool JsonLines::append(const std::string& line, std::string* why) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  char last = '\n';
  if (st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) != 1) last = '\n';
  const std::string whole = (last == '\n' ? "" : "\n") + line;
  if (write_whole(whole) && sync()) return true;
  const int cause = errno;
  // The lock keeps every other writer out, so the file ended where this
  // line began.
  if (::ftruncate(fd_, st.st_size) == 0) sync();
  *why = std::strerror(cause);
  return false;
}

bool JsonLines::read(std::string* text, size_t most, std::string* why) const {
  text->clear();
  char block[65536];
  while (text->size() < most) {
    const size_t want = std::min(sizeof block, most - text->size());
    const ssize_t n = ::pread(fd_, block, want, static_cast<off_t>(text->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text->append(block, static_cast<size_t>(n));
  }
  return true;
}

bool JsonLines::clear(std::string* why) {
  if (::ftruncate(fd_, 0) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

bool JsonLines::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

}  // namespace k55
