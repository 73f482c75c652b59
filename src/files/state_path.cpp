/*
 * Finds the folder where the state is kept and reaches folders and files in it step by step,
 * holding each folder by descriptor instead of trusting its path twice. Walk does the work: it
 * keeps a queue of names still to go, opens each folder through the one before, and judges its
 * owner and mode before looking up the next name. Links are read and their targets queued, so the
 * folders they lead through are judged as well. The result is a HeldFolder that owns its
 * descriptor, through which files are then opened and synced; an empty one means failure, with the
 * reason in *error.
 */
#include "files/state_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

namespace k55 {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one name.
constexpr int kMostLinks = 40;

// An unset or empty HOME falls back to the user's passwd entry, and without one to the working
// folder.
std::string home_directory(const char* home) {
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : ".";
}

// Returns false so that a check can report and give up in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

std::string owner_name(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name
                                                       : "uid " + std::to_string(uid);
}

// The effective user counts, as it is the one the system checks file access against.
bool users_or_roots(uid_t uid) {
  return uid == ::geteuid() || uid == 0;
}

// A folder of the state, or one above it: the user's or root's, and where
// others may write only above it, and only when they cannot take away or
// replace what is the user's there (a sticky folder such as /tmp).
bool steady(const struct stat& st, const std::string& dir, bool above, std::string* error) {
  if (!S_ISDIR(st.st_mode)) return fail(error, dir + " is not a folder");
  if (!users_or_roots(st.st_uid)) {
    return fail(error, "folder " + dir + " belongs to " + owner_name(st.st_uid) +
                           ", not to you: use a folder of your own");
  }
  const bool written_by_others = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // With mode 1777, /tmp passes as a folder on the way but fails as the last one; a folder of mode
  // 775 without the sticky bit fails in both places.
  if (written_by_others && (!above || (st.st_mode & S_ISVTX) == 0)) {
    return fail(error, "folder " + dir + " can be written by other users: chmod go-w " + dir);
  }
  return true;
}

// Cuts a path into the names to walk: "/a/./b/" gives "a" and "b". A ".." stays, because after a
// link the folder above is known only by opening it.
std::deque<std::string> parts_of(const std::string& path) {
  std::deque<std::string> parts;
  for (const fs::path& part : fs::path(path).relative_path()) {
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  return parts;
}

// The path as messages show it. A ".." takes off the last name, and the root's parent is the root
// again; the root gets no second slash.
std::string joined(const std::string& dir, const std::string& part) {
  if (part == "..") return fs::path(dir).parent_path().string();
  return dir == "/" ? "/" + part : dir + "/" + part;
}

// The walk from one held folder to another: each folder opened through the
// one before it and judged before the next is opened.
class Walk {
 public:
  // With `make`, each missing folder on the way is created, not just the last.
  explicit Walk(bool make) : make_(make) {}
  ~Walk() {
    if (fd_ >= 0) ::close(fd_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // Starts at the root for an absolute `path`, else at the working folder
  // (itself walked from the root); then walks `path`.
  bool from_root(const std::string& path, std::string* error) {
    std::string start = "/";
    if (!fs::path(path).is_absolute()) {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd) == nullptr) {
        return fail(error, "the working folder: " + std::string(std::strerror(errno)));
      }
      start = cwd;
    }
    // The queue must be full before the root is opened: judge takes a folder for one on the way as
    // long as names remain, and the root would otherwise be held to the rule for the last folder.
    todo_ = parts_of(start);
    for (std::string& part : parts_of(path)) todo_.push_back(std::move(part));
    return restart_at_root(error) && go(error);
  }

  // Walks `path` on from the folder held: an absolute one from the root.
  bool from(const HeldFolder& folder, const std::string& path, std::string* error) {
    todo_ = parts_of(path);
    if (fs::path(path).is_absolute()) return restart_at_root(error) && go(error);
    if (fd_ >= 0) ::close(fd_);
    // A copy of the descriptor, so that the walk can close its own while the HeldFolder keeps its
    // one. The starting folder is not judged again here.
    fd_ = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return fail(error, "folder " + folder.path() + ": " + std::strerror(errno));
    shown_ = shown_of(folder.path());
    return go(error);
  }

  // What was walked to, held; the walk gives it up.
  HeldFolder take(const std::string& as_given) {
    // The exchange leaves -1 behind, so the walk's destructor does not close what the HeldFolder
    // now owns.
    return HeldFolder(std::exchange(fd_, -1), as_given);
  }
  const std::string& shown() const { return shown_; }

  // A link named `name` in the folder held: judged as that folder is (the
  // user's or root's), and read.
  bool read_link(const std::string& name, std::string* target, std::string* error) {
    const std::string link = joined(shown_, name);
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(error, link + ": " + std::strerror(errno));
    }
    if (!users_or_roots(st.st_uid)) {
      return fail(error, "link " + link + " belongs to " + owner_name(st.st_uid) +
                             ", not to you: use a folder of your own");
    }
    // The count runs through the whole walk, across restarts at the root, so links that lead in a
    // circle end here: the 40th is still read, the 41st fails.
    if (++links_ > kMostLinks) return fail(error, link + ": " + std::strerror(ELOOP));
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(fd_, name.c_str(), text.data(), text.size());
    if (n < 0) return fail(error, link + ": " + std::strerror(errno));
    // readlinkat writes no terminating zero; the count it returns is the target's length.
    text.resize(static_cast<size_t>(n));
    *target = text;
    return true;
  }

 private:
  // Tidies the text alone, without looking at links; when no absolute path can be made, the path
  // stays as given.
  static std::string shown_of(const std::string& path) {
    std::error_code ec;
    const fs::path whole = fs::absolute(path, ec);
    return ec ? path : whole.lexically_normal().string();
  }

  bool restart_at_root(std::string* error) {
    if (fd_ >= 0) ::close(fd_);
    // O_PATH needs no read permission on the folder, and such a descriptor still serves for fstat
    // and as the start of the *at calls.
    fd_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    shown_ = "/";
    if (fd_ < 0) return fail(error, "folder /: " + std::string(std::strerror(errno)));
    return judge(fd_, error);
  }

  // Looks at the open descriptor, not the name, so what is judged is the very folder the walk goes
  // on from.
  bool judge(int fd, std::string* error) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(error, shown_ + ": " + std::strerror(errno));
    return steady(st, shown_, !todo_.empty(), error);
  }

  bool go(std::string* error) {
    // step may put a link's parts at the front of the queue, so the end is tested afresh each
    // time.
    while (!todo_.empty()) {
      const std::string part = todo_.front();
      todo_.pop_front();
      if (!step(part, error)) return false;
    }
    return true;
  }

  bool step(const std::string& part, std::string* error) {
    const std::string next = joined(shown_, part);
    struct stat st {};
    // Does not follow a link, so that the link itself can be judged before its target is walked.
    if (::fstatat(fd_, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !make_)
        return fail(error, "folder " + next + ": " + std::strerror(errno));
      // EEXIST means that someone else made it since the look above; what is there is opened and
      // judged below like any other folder.
      if (::mkdirat(fd_, part.c_str(), kStateFolderMode) != 0 && errno != EEXIST) {
        return fail(error, "cannot create the folder " + next + ": " + std::strerror(errno));
      }
    } else if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (!read_link(part, &target, error)) return false;
      // The target's names go before those still waiting: for "link/c" with the link leading to
      // "x/y", the queue becomes x, y, c. A relative target goes on from the folder that holds the
      // link, which is still the one held; an absolute one starts over at the root.
      std::deque<std::string> rest = parts_of(target);
      rest.insert(rest.end(), todo_.begin(), todo_.end());
      todo_ = std::move(rest);
      return !fs::path(target).is_absolute() || restart_at_root(error);
    }
    // O_NOFOLLOW makes the open fail if a link has taken the name's place since it was looked at.
    const int fd = ::openat(fd_, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      return fail(error, errno == ENOTDIR ? next + " is not a folder"
                                          : "folder " + next + ": " + std::strerror(errno));
    }
    ::close(fd_);
    // The old folder is given up after the new one is open, because the open went through it.
    fd_ = fd;
    shown_ = next;
    return judge(fd_, error);
  }

  bool make_;
  int fd_ = -1;
  std::string shown_;
  std::deque<std::string> todo_;
  int links_ = 0;
};

HeldFolder walk(const std::string& dir, bool make, std::string* error) {
  Walk walk(make);
  if (!walk.from_root(dir, error)) return {};
  // The HeldFolder keeps the path as the caller gave it, not the one with its links resolved.
  return walk.take(dir);
}

}  // namespace

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so one descriptor is closed by one owner.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

// Joins text alone, from the path as given; opening the result goes by name again and not through
// the held descriptor.
std::string HeldFolder::file(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

std::string state_dir() {
  return state_dir(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

// With "/x" the folder is "/x/k55eedi"; with none and the home "/home/u" it is
// "/home/u/.local/state/k55eedi".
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

HeldFolder hold_folder(const std::string& dir, std::string* error) {
  return walk(dir, false, error);
}

HeldFolder make_state_folder(const std::string& dir, std::string* error) {
  return walk(dir, true, error);
}

bool steady_folder(const std::string& dir, std::string* error) {
  // The folder is let go at once, so the answer holds for this moment; work that follows in the
  // folder should hold it instead.
  return static_cast<bool>(hold_folder(dir, error));
}

// An empty name stands for the state folder itself; what is missing on the way is created.
HeldFolder state_subfolder(const std::string& name, std::string* error) {
  const std::string dir = name.empty() ? state_dir() : (fs::path(state_dir()) / name).string();
  return make_state_folder(dir, error);
}

HeldFile hold_file(const std::string& path, bool make, std::string* error) {
  const fs::path whole = path;
  HeldFile held{{}, whole.filename().string(), path};
  // A path such as "a/" has no file name. The folder stays empty, which tells the caller of the
  // failure.
  if (held.name.empty() || held.name == "." || held.name == "..") {
    fail(error, path + " is a folder");
    return held;
  }
  const std::string dir = whole.parent_path().empty() ? "." : whole.parent_path().string();
  held.folder = walk(dir, make, error);
  // A link at the file's own name: judged, then its target's folder walked
  // from the folder that holds it.
  for (int links = 0; held.folder; ++links) {
    struct stat st {};
    // A name that is not there ends the search as well, so a file yet to be made can be held.
    if (::fstatat(held.folder.fd(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
      break;
    }
    // Folders a link leads to are not created, whatever `make` says.
    Walk walk(false);
    std::string target;
    // Each round has a fresh Walk with its own count, so links from file to file are counted here.
    if (links == kMostLinks) {
      fail(error, path + ": " + std::strerror(ELOOP));
      held.folder = {};
      break;
    }
    // Walking "." gives the walk its own copy of the folder, which read_link needs to judge and
    // read the link there.
    if (!walk.from(held.folder, ".", error) || !walk.read_link(held.name, &target, error)) {
      held.folder = {};
      break;
    }
    const fs::path leads = target;
    // A link to "../b/p.bin" gives the folder "../b" and the name "p.bin"; one to "p.bin" stays in
    // the same folder.
    const std::string up = leads.parent_path().empty() ? "." : leads.parent_path().string();
    if (leads.filename().empty() || !walk.from(held.folder, up, error)) {
      if (leads.filename().empty()) fail(error, path + " leads to a folder");
      held.folder = {};
      break;
    }
    // The path first given no longer names this folder, so the walked one goes with it.
    held.folder = walk.take(walk.shown());
    held.name = leads.filename().string();
  }
  return held;
}

int open_state_file(const HeldFolder& folder, const std::string& name, int flags) {
  // A link at the name makes the open fail; hold_file is what resolves links beforehand. The mode
  // matters when the flags let the file be created.
  return ::openat(folder.fd(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, kStateFileMode);
}

bool sync_folder(const HeldFolder& folder) {
  // A folder reached by a walk is held with O_PATH, which fsync refuses, so the same folder is
  // opened again for reading.
  const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // The close comes first in the test so that it runs even when the sync failed.
  return ::close(fd) == 0 && synced;
}

// Stricter than the rule for folders: a file of root's is refused too, unless root is the one
// running. The open descriptor is checked; the path serves the messages.
bool owned_alone(int fd, const std::string& path, const std::string& what, std::string* error) {
  const std::string named = what + " " + path;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(error, named + ": " + std::strerror(errno));
  if (st.st_uid != ::geteuid()) {
    return fail(error, named + " belongs to " + owner_name(st.st_uid) + ", not to you: use a " +
                           what + " of your own");
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return fail(error, named + " can be written by other users: chmod go-w " + path);
  }
  return true;
}

}  // namespace k55
