// A file of JSON lines that only grows: the history and a run's journal.
// Each line goes on whole and is on the disk before append returns, or the
// file is left as it was; a line that a power cut or a kill left without
// its end never takes the next line with it. What a line holds is its
// owner's business.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "files/state_path.h"

namespace k55 {

// The calls through which lines reach the file, so that a test can see each
// sync or make a write fail as a full disk does.
struct LineCalls {
  ssize_t (*write)(int fd, const void* data, size_t size) = ::write;
  int (*fsync)(int fd) = ::fsync;
};

class JsonLines {
 public:
  enum class Opened { ok, in_use, unusable, unlockable };
  // A run's journal refuses a second run at once; the history, shared by
  // every run, waits the moment another programme takes to add its line
  // (two seconds at most).
  enum class Lock { refuse, wait };

  explicit JsonLines(LineCalls calls = {}) : calls_(calls) {}
  ~JsonLines();
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  // Opens `path` for appending, with these flags besides (O_CREAT, O_EXCL,
  // O_NOFOLLOW) and the mode of a new file, and locks it for as long as it
  // is open. Never a FIFO or a device, whose open could wait. A file made
  // here has its name put on the disk too. Unless ok, *why says why (what
  // the file is instead, or the system's reason) with errno kept; in_use
  // names the holder ("process 4711") when it is known.
  // With `in`, `path` is a name in that folder, reached through it.
  Opened open(const std::string& path, int flags, mode_t mode, Lock lock, std::string* why,
              const HeldFolder* in = nullptr);
  // Appends `line`, its newline included, and syncs it. After a last line
  // without its end, this one starts on a line of its own. False, with the
  // system's reason ("No space left on device"), when it cannot be written
  // whole: what was written of it is taken back.
  bool append(const std::string& line, std::string* why);
  // Up to `most` bytes from the start, read through the locked descriptor:
  // closing another one of the same file would drop the lock.
  bool read(std::string* text, size_t most, std::string* why) const;
  // Leaves the file empty.
  bool clear(std::string* why);
  // False, with errno set, when the system reports a failure at the close.
  bool close();
  // The open file's descriptor, for a check of what it is (its owner, its mode).
  int fd() const { return fd_; }

 private:
  bool write_whole(const std::string& text);
  bool sync();

  LineCalls calls_;
  int fd_ = -1;
};

}  // namespace k55
