// Low-level helpers for files that must never be left torn: whole reads and
// writes on a descriptor, and making a rename last.
#pragma once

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

}  // namespace k55
