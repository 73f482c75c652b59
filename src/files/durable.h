// Low-level helpers for files that must never be left torn: whole reads and
// writes on a descriptor, and making a rename last.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace k55 {

// Writes all `size` bytes, across short writes and interruptions; false with errno set.
bool write_all(int fd, const uint8_t* bytes, size_t size);
// Reads exactly `size` bytes; false with errno set, EIO when the file ends first.
bool read_all(int fd, uint8_t* bytes, size_t size);
// The directory that holds `path`: "." for a bare name.
std::string directory_of(const std::string& path);
// Puts the entries of `dir` on the disk, so that a rename into it lasts.
bool sync_directory(const std::string& dir);

// The name as the file system reaches the file: a symbolic link is followed,
// so that a save replaces the file it points to, not the link.
std::string followed(const std::string& name);
// What a file that is not a regular one is, for a message: "a folder", "a FIFO", ...
std::string kind_of(mode_t mode);
// open(2) with these flags (and the mode of a new file) that never waits on a
// FIFO or a device; a relative path from the folder `at` when given.
// Anything but a regular file is refused: -1 with *kind saying what it is.
// Any other failure: -1 with errno set and *kind empty.
int open_regular(const std::string& path, int flags, mode_t mode, std::string* kind,
                 int at = AT_FDCWD);

// The whole text of the regular file `path`, opened as open_regular does (a
// FIFO, a device or a folder is refused before anything waits on it), when
// it holds at most `limit` bytes. False with the reason: what the file is
// instead, that it is larger, or the system's reason.
bool read_small_file(const std::string& path, size_t limit, std::string* text, std::string* why);

// The template, for mkstemp, of a new file written beside `target` and
// renamed over it: ".k55-XXXXXX" in the target's directory, short enough
// beside any name the system takes.
std::string temp_template(const std::string& target);
// A new file of temp_template's pattern in the folder `dir_fd`, open for
// writing, its owner's alone (0600): its descriptor and *name, or -1 with errno.
int make_temp_at(int dir_fd, std::string* name);
// Removes the files of temp_template's pattern (and of the earlier
// ".NAME.k55-XXXXXX") in `dir` that are older than this programme: what a
// kill in the middle of a save left behind.
void remove_stale_temps(const std::string& dir);
// The same in the folder `dir_fd`.
void remove_stale_temps(int dir_fd);

}  // namespace k55
