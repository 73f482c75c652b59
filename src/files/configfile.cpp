#include "files/configfile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/durable.h"
#include "model/layout.h"

namespace k55 {

namespace {

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// An existing target must take writes, as opening it for writing would ask.
bool writable(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  return close(fd) == 0;
}

}  // namespace

// Only a regular file exists for a save: a folder or a FIFO cannot be
// overwritten, and opening one must not wait.
uint8_t fileexist(const char* fnamestartadr) {
  std::string kind;
  const int fd = open_regular(fnamestartadr, O_RDONLY, 0, &kind);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

std::string load_name(const std::string& name) {
  struct stat st;
  if (name.empty() || lstat(name.c_str(), &st) == 0) return name;
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string wanted = name.substr(slash == std::string::npos ? 0 : slash + 1);
  std::string found;
  int matches = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (strcasecmp(entry.c_str(), wanted.c_str()) != 0) continue;
    found = entry;
    ++matches;
  }
  if (matches != 1) return name;
  return slash == std::string::npos ? found : folder + found;
}

namespace {

// A FIFO or a device given to a load is refused at once.
std::FILE* open_for_load(const char* fnamestartadr) {
  std::string kind;
  const int fd = open_regular(fnamestartadr, O_RDONLY, 0, &kind);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

uint8_t savefile(const char* fnamestartadr, const uint8_t* startadr, const char* mode,
                 uint8_t howmany) {
  std::FILE* file = std::fopen(fnamestartadr, mode);
  if (file == nullptr) return 0;
  bool good = true;
  for (int i = 0; good && i < howmany; ++i) good = std::fputc(startadr[i], file) != EOF;
  // A full disk often shows only when the buffer goes out, or at the sync.
  good = good && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  good = std::fclose(file) == 0 && good;
  return good ? 1 : 0;
}

uint8_t loadfile(const char* fnamestartadr, uint8_t* startadr, int32_t offset, uint8_t howmany) {
  std::FILE* file = open_for_load(fnamestartadr);
  if (file == nullptr) return 0;
  uint8_t bytes[255];
  bool good = std::fseek(file, offset, SEEK_SET) == 0;
  // The low 8 bits of each read: the end of the file comes in as 0xFF.
  for (int i = 0; good && i < howmany; ++i) bytes[i] = static_cast<uint8_t>(std::fgetc(file));
  good = good && std::ferror(file) == 0;
  good = std::fclose(file) == 0 && good;
  if (!good) return 0;
  std::memcpy(startadr, bytes, howmany);
  return 1;
}

FileSave::FileSave(const char* fnamestartadr) : target_(fnamestartadr) {}

FileSave::~FileSave() {
  discard();
}

void FileSave::discard() {
  if (temp_.empty()) return;
  unlink(temp_.c_str());
  temp_.clear();
}

// Creates the new file beside the target with the mode the target has, or
// the mode a new file would get.
uint8_t FileSave::start() {
  discard();
  if (target_.empty()) return fail(std::strerror(ENOENT));
  target_ = followed(target_);
  mode_t perms = 0666 & ~current_umask();
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (!writable(target_)) return fail_errno();
    perms = st.st_mode & 07777;
  }
  size_t slash = target_.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (base == target_.size()) return fail(std::strerror(EISDIR));
  remove_stale_temps(directory_of(target_));
  std::string temp = temp_template(target_);
  int fd = mkstemp(temp.data());
  if (fd < 0) return fail_errno();
  temp_ = temp;
  bool good = fchmod(fd, perms) == 0;
  good = close(fd) == 0 && good;
  if (!good) {
    fail_errno();
    discard();
  }
  return good ? 1 : 0;
}

uint8_t FileSave::fail(const char* why) {
  reason_ = why;
  return 0;
}

uint8_t FileSave::fail_errno() {
  return fail(std::strerror(errno));
}

uint8_t FileSave::savefile(const uint8_t* startadr, const char* mode, uint8_t howmany) {
  if (std::strcmp(mode, "wb") == 0) {
    if (start() == 0) return 0;
  } else if (std::strcmp(mode, "ab") != 0 || temp_.empty()) {
    return fail(std::strerror(EINVAL));
  }
  if (k55::savefile(temp_.c_str(), startadr, mode, howmany) == 1) return 1;
  fail_errno();
  discard();
  return 0;
}

uint8_t FileSave::commit() {
  if (temp_.empty()) return fail(std::strerror(EINVAL));
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail_errno();
    discard();
    return 0;
  }
  temp_.clear();
  return sync_directory(directory_of(target_)) ? 1 : fail_errno();
}

uint8_t saveconfig(const char* fnamestartadr, const Images& img, std::string* reason) {
  FileSave save(fnamestartadr);
  bool good = save.savefile(img.databufout.data(), "wb", sizeof img.databufout) == 1 &&
              save.savefile(img.warray1.data(), "ab", sizeof img.warray1) == 1 &&
              save.savefile(img.warray2.data(), "ab", sizeof img.warray2) == 1 &&
              save.savefile(img.warray3.data(), "ab", sizeof img.warray3) == 1 &&
              save.commit() == 1;
  if (!good && reason != nullptr) *reason = save.reason();
  return good ? 1 : 0;
}

std::string load_failure(const std::string& name, int cause) {
  struct stat st;
  if (cause == 0 && ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return kind_of(st.st_mode) + ", not a regular file: give a configuration file";
  }
  return std::strerror(cause != 0 ? cause : EIO);
}

uint8_t loadconfig(const char* fnamestartadr, Images& img, LoadStep load) {
  // Into a copy first: a file that fails part way must not leave half of
  // itself beside the rest of the previous read side.
  Images in = img;
  bool good = load(fnamestartadr, in.databufin.data(), 0, sizeof in.databufin) == 1 &&
              load(fnamestartadr, in.rarray1.data(), array_offset(1), sizeof in.rarray1) == 1 &&
              load(fnamestartadr, in.rarray2.data(), array_offset(2), sizeof in.rarray2) == 1 &&
              load(fnamestartadr, in.rarray3.data(), array_offset(3), sizeof in.rarray3) == 1;
  if (!good) return 0;
  img.databufin = in.databufin;
  img.rarray1 = in.rarray1;
  img.rarray2 = in.rarray2;
  img.rarray3 = in.rarray3;
  return 1;
}

}  // namespace k55
