/*
 * Wraps the system calls for reading, writing, opening and syncing files, and looks after the
 * temporary files that saves go through. One prefix and one count of random letters tie together
 * the code that makes temporary names and the code that recognises them for removal, so they must
 * change together. Removal compares file times with a moment taken at start-up, which spares files
 * made during this run. Most helpers report failure through errno, so several of them save or set
 * it on purpose.
 */
#include "files/durable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace k55 {

namespace {

namespace fs = std::filesystem;

constexpr const char kTempMark[] = ".k55-";  // the whole name but the random letters
constexpr size_t kTempRandom = 6;            // the letters mkstemp puts in place of XXXXXX

// Taken as the programme starts: a temporary file older than this is no
// save of this run. A second less, as file times run on a coarser clock.
const fs::file_time_type kProgrammeStart =
    fs::file_time_type::clock::now() - std::chrono::seconds(1);

bool random_letters(const std::string& name, size_t from) {
  // The tail must be exactly six characters long, so a longer name that merely contains the mark
  // is not taken for a temporary file.
  if (name.size() != from + kTempRandom) return false;
  for (size_t i = from; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// ".k55-XXXXXX", and ".NAME.k55-XXXXXX" as earlier versions named them.
bool is_temp_name(const std::string& name) {
  // The last mark counts, since NAME in the older form could contain the mark itself.
  const size_t mark = name.rfind(kTempMark);
  // Position 0 is the present form. The older form needs a leading dot and at least one character
  // of NAME, so its mark stands at 2 or later, as in .a.k55-Ab12Cd.
  if (mark == std::string::npos || (mark != 0 && (mark < 2 || name[0] != '.'))) return false;
  // sizeof counts the closing zero, hence the 1 taken off: the five-character mark at 0 puts the
  // letters at 5 to 10.
  return random_letters(name, mark + sizeof kTempMark - 1);
}

}  // namespace

bool write_all(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the pointer and the count move on by what it took.
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of file is no error to read and leaves errno unset, so a reason is supplied here.
    if (n == 0) {
      errno = EIO;  // shorter than it was a moment ago
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

std::string followed(const std::string& name) {
  struct stat st;
  // lstat looks at the link itself; stat would report the file behind it and no link would be
  // seen.
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* real = realpath(name.c_str(), nullptr);
  // A link that leads nowhere has no real path, and its own name is returned.
  if (real == nullptr) return name;
  std::string path = real;
  std::free(real);
  return path;
}

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

int open_regular(const std::string& path, int flags, mode_t mode, std::string* kind, int at) {
  kind->clear();
  // O_NONBLOCK lets the open of a FIFO return at once. The kind is then checked on the descriptor,
  // so the answer concerns the file actually opened even if the path changes meanwhile.
  const int fd = ::openat(at, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    // A FIFO without a reader refuses a write-only open; say what it is.
    struct stat st;
    // The fstatat below may overwrite errno, which the caller needs from the failed open.
    const int cause = errno;
    if (::fstatat(at, path.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode))
      *kind = kind_of(st.st_mode);
    errno = cause;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // The test above also fails when fstat itself does; asking again tells whether st holds a mode
    // that can be named.
    const bool known = ::fstat(fd, &st) == 0;
    *kind = known ? kind_of(st.st_mode) : "not a regular file";
    ::close(fd);
    // A caller that reports errno then names a folder as the system does.
    errno = known && S_ISDIR(st.st_mode) ? EISDIR : 0;
    return -1;
  }
  // Regular files never block; later reads and writes wait as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool read_small_file(const std::string& path, size_t limit, std::string* text, std::string* why) {
  std::string kind;
  const int fd = open_regular(path, O_RDONLY, 0, &kind);
  if (fd < 0) {
    *why = kind.empty() ? std::strerror(errno) : kind + ", not a regular file";
    return false;
  }
  text->clear();
  char block[65536];
  bool good = true;
  // Read to one byte past the limit: a file may grow after its size is known.
  while (good && text->size() <= limit) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      good = n == 0;
      if (!good) *why = std::strerror(errno);
      break;
    }
    text->append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  // Whole blocks are appended, so the text can overshoot: with a limit of 10, a file of 100 bytes
  // is read in full and then refused. *text keeps what was read even when the result is false.
  if (good && text->size() > limit) {
    *why = "larger than " + std::to_string(limit) + " bytes";
    good = false;
  }
  return good;
}

std::string temp_template(const std::string& target) {
  // The same directory keeps the later rename within one file system: cfg/box.cfg gives
  // cfg/.k55-XXXXXX.
  return (fs::path(target).parent_path() / (std::string(kTempMark) + "XXXXXX")).string();
}

int make_temp_at(int dir_fd, std::string* name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  // Both bounds are included and sizeof counts the closing zero: 62 letters make 63, so the last
  // index is 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = kTempMark;
    for (size_t i = 0; i < kTempRandom; ++i) candidate += kLetters[pick(random)];
    const int fd = ::openat(dir_fd, candidate.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) *name = candidate;
    // O_EXCL refuses a name already there, and only that refusal leads to another try. After 100
    // of them errno is still EEXIST for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void remove_stale_temps(const std::string& dir) {
  // An O_PATH descriptor cannot list the folder but serves as the starting point for the openat
  // calls in the overload.
  const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  remove_stale_temps(fd);
  ::close(fd);
}

void remove_stale_temps(int dir_fd) {
  // A second descriptor is opened because closedir closes the one the stream was given, while
  // dir_fd stays the caller's.
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* folder = fd < 0 ? nullptr : ::fdopendir(fd);
  if (folder == nullptr) {
    if (fd >= 0) ::close(fd);
    return;
  }
  const auto start =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(kProgrammeStart));
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    struct stat st {};
    // Links are not followed, so one with a matching name counts as no regular file and stays.
    if (!is_temp_name(name) || ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    // Strictly older, in whole seconds: with start at 999, a file of 998 goes and one of 999
    // stays.
    if (st.st_mtime < start) ::unlinkat(dir_fd, name.c_str(), 0);
  }
  ::closedir(folder);
}

bool sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // close stands first so that it runs even when the sync failed.
  return ::close(fd) == 0 && synced;
}

}  // namespace k55
