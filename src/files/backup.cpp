/*
 * Turns a set of pager images into one new file, or finds such a file again by name. Backups and
 * recovery files both go through write_new, differing only in the bytes they pass and in the parts
 * of the name. There the bytes reach the disk under a temporary name first, a hard link then gives
 * them their lasting name, and the temporary name goes last. Failures come back as an empty
 * result, with the message set where the first of them happened.
 */
#include "files/backup.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "codec/decode.h"
#include "files/durable.h"
#include "files/state_path.h"
#include "files/time_stamp.h"
#include "model/layout.h"

namespace k55 {

namespace {

namespace fs = std::filesystem;

// Enough names for one second of reads.
constexpr int kMostSuffixes = 999;

// Callers may pass null when they want no message.
void fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
}

// A new whole file under a temporary name; empty when it cannot be made.
std::string write_temp(const HeldFolder& dir, const ConfigBytes& bytes, const std::string& what,
                       std::string* error) {
  std::string temp;
  const int fd = make_temp_at(dir.fd(), &temp);
  if (fd < 0) {
    fail(error, "cannot write a " + what + " in " + dir.path() + ": " + std::strerror(errno));
    return {};
  }
  // The sync comes before the file gets its lasting name, so that name cannot appear on contents
  // still waiting to be written.
  const bool written = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Kept here because close can set errno itself and hide why the write failed.
  const int cause = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlinkat(dir.fd(), temp.c_str(), 0);
    fail(error, "cannot write a " + what + " in " + dir.path() + ": " +
                    std::strerror(written ? errno : cause));
    return {};
  }
  return temp;
}

// Gives the temporary file the first free name: a link never replaces a file.
std::optional<std::string> settle(const HeldFolder& dir, const std::string& temp,
                                  const std::string& base, const std::string& ending,
                                  const std::string& what, std::string* error) {
  // The first try has no suffix: with base 20240305-101500 and ending .bin the names run
  // 20240305-101500.bin, 20240305-101500-2.bin, and so on up to -999.
  for (int n = 1; n <= kMostSuffixes; ++n) {
    const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ending;
    if (::linkat(dir.fd(), temp.c_str(), dir.fd(), name.c_str(), 0) == 0) return dir.file(name);
    // Only a taken name is worth another try; other errors end the search at once.
    if (errno != EEXIST) {
      fail(error, "cannot write " + what + " " + dir.file(name) + ": " + std::strerror(errno));
      return std::nullopt;
    }
  }
  fail(error,
       "cannot write a " + what + ": every name " + dir.file(base) + "-N" + ending + " is taken");
  return std::nullopt;
}

constexpr const char* kUnsavedStem = "unsaved-";
constexpr const char* kUnsavedEnding = ".cfg";

// A kind of file made by write_new: `what` names it in a message; its name
// is `stem`, the time, `tag`, and `ending`.
struct NewFile {
  const char* what;
  const char* stem;
  // Owned, unlike the other parts, because it is built at run time from a pager number.
  std::string tag;
  const char* ending;
};

// The bytes as a new file in `dir`, named by the time `when`.
std::optional<std::string> write_new(const ConfigBytes& bytes, const std::string& dir,
                                     std::time_t when, const NewFile& kind, std::string* error) {
  std::string why;
  const HeldFolder held = make_state_folder(dir, &why);
  if (!held) {
    fail(error, "cannot use the folder " + dir + ": " + why);
    return std::nullopt;
  }
  remove_stale_temps(held.fd());
  const std::string temp = write_temp(held, bytes, kind.what, error);
  if (temp.empty()) return std::nullopt;
  // A link leaves the temporary name in place beside the new one, so that name is removed next
  // whether or not settle found a free name.
  std::optional<std::string> name =
      settle(held, temp, kind.stem + name_stamp(when) + kind.tag, kind.ending, kind.what, error);
  ::unlinkat(held.fd(), temp.c_str(), 0);
  // Done after both the link and the unlink, so that one sync covers the two changes to the
  // folder.
  if (name) sync_folder(held);
  return name;
}

}  // namespace

std::string backup_dir() {
  return backup_dir(default_memory_path());
}

std::string backup_dir(const std::string& memory_path) {
  // A memory path of a/b/mem.bin gives a/b/backups; a bare mem.bin gives the relative path
  // backups.
  return (fs::path(memory_path).parent_path() / "backups").string();
}

std::optional<std::string> write_backup(const Images& img, const std::string& dir, std::time_t when,
                                        std::string* error) {
  // The first active pager number finds a customer's backups by name too.
  const std::vector<PagerNumber> numbers = active_numbers(img);
  // front() needs a non-empty list; without an active number the tag is empty and the name ends at
  // the time.
  const std::string pn = numbers.empty() ? "" : "-" + numbers.front().pn;
  return write_new(read_side_bytes(img), dir, when, {"backup", "", pn, ".bin"}, error);
}

std::optional<std::string> write_backup(const Images& img, std::string* error) {
  return write_backup(img, backup_dir(), std::time(nullptr), error);
}

std::optional<std::string> write_unsaved(const Images& img, const std::string& dir,
                                         std::time_t when, std::string* error) {
  return write_new(write_side_bytes(img), dir, when,
                   {"recovery file", kUnsavedStem, "", kUnsavedEnding}, error);
}

std::string unsaved_file(const std::string& name, const std::string& dir) {
  const size_t stem = std::strlen(kUnsavedStem);
  const size_t ending = std::strlen(kUnsavedEnding);
  // The stem has 8 characters and the ending 4, so a name needs at least 13. The length test must
  // precede the ending test, whose subtraction would otherwise run below zero.
  if (name.find('/') != std::string::npos || name.size() <= stem + ending ||
      strncasecmp(name.c_str(), kUnsavedStem, stem) != 0 ||
      strcasecmp(name.c_str() + name.size() - ending, kUnsavedEnding) != 0)
    return {};
  std::error_code ec;
  // A folder that cannot be opened sets ec and the loop is skipped, giving the same empty result
  // as no match.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // The path returned carries the spelling found on the disk, not the one typed.
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) return it->path().string();
  }
  return {};
}

std::string unsaved_file(const std::string& name) {
  return unsaved_file(name, state_dir());
}

std::optional<std::string> write_unsaved(const Images& img, std::string* error) {
  return write_unsaved(img, state_dir(), std::time(nullptr), error);
}

}  // namespace k55
