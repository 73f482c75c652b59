#include "tool/common.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "codec/decode.h"
#include "files/configfile.h"

namespace k55 {

namespace {

constexpr const char* kStdio = "-";

std::string name_of(const std::string& path, const char* stream) {
  return path == kStdio ? stream : path;
}

// One part of the configuration-file layout.
struct Part {
  uint8_t* data;
  size_t size;
};

// The read side from the bytes of a file, as the load takes them: the image,
// then arrays 1 to 3, each byte beyond the end as 0xFF.
void place(std::vector<uint8_t> bytes, Images& img) {
  bytes.resize(std::max<size_t>(bytes.size(), kConfigBytes), 0xFF);
  const Part parts[] = {{img.databufin.data(), img.databufin.size()},
                        {img.rarray1.data(), img.rarray1.size()},
                        {img.rarray2.data(), img.rarray2.size()},
                        {img.rarray3.data(), img.rarray3.size()}};
  size_t at = 0;
  for (const Part& p : parts) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), p.size, p.data);
    at += p.size;
  }
}

std::string size_warning_for(const std::string& name, long long size) {
  std::string text =
      name + " is " + std::to_string(size) + " bytes long, not " + std::to_string(kConfigBytes);
  return text + (size < kConfigBytes ? "; the missing bytes read as 0xFF"
                                     : "; the bytes after them are not read");
}

bool load_stdin(Images& img, Streams io, long long* size) {
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(io.in),
                             std::istreambuf_iterator<char>()};
  if (io.in.bad()) {
    io.err << "k55tool: cannot read standard input: " << std::strerror(errno) << "\n";
    return false;
  }
  *size = static_cast<long long>(bytes.size());
  place(std::move(bytes), img);
  return true;
}

bool load_file(const std::string& path, Images& img, Streams io, long long* size) {
  errno = 0;
  if (loadconfig(path.c_str(), img) == 1) {
    struct stat st;
    *size = stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : kConfigBytes;
    return true;
  }
  const int cause = errno;
  io.err << "k55tool: cannot read " << path << ": "
         << (cause != 0 ? std::strerror(cause) : "read failed") << "\n";
  return false;
}

bool save_stdout(const Image& image, const Cells& a1, const Cells& a2, const Cells& a3,
                 Streams io) {
  auto put = [&io](const uint8_t* data, size_t size) {
    io.out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  };
  put(image.data(), image.size());
  for (const Cells* cells : {&a1, &a2, &a3}) put(cells->data(), cells->size());
  io.out.flush();
  if (io.out.good()) return true;
  io.err << "k55tool: cannot write standard output: " << std::strerror(errno) << "\n";
  return false;
}

}  // namespace

bool load_read_side(const std::string& path, Images& img, Streams io, std::string* size_warning) {
  long long size = 0;
  if (!(path == kStdio ? load_stdin(img, io, &size) : load_file(path, img, io, &size))) {
    return false;
  }
  if (size != kConfigBytes) {
    const std::string warning = size_warning_for(name_of(path, "standard input"), size);
    io.err << "k55tool: warning: " << warning << "\n";
    if (size_warning != nullptr) *size_warning = warning;
  }
  return true;
}

void decode(const Images& img, Record& rec) {
  initram(rec);
  conv_databufin(rec, img);
}

bool save_side(const std::string& path, const Image& image, const Cells& a1, const Cells& a2,
               const Cells& a3, Streams io) {
  if (path == kStdio) return save_stdout(image, a1, a2, a3, io);
  FileSave save(path.c_str());
  const bool good = save.savefile(image.data(), "wb", sizeof image) == 1 &&
                    save.savefile(a1.data(), "ab", sizeof a1) == 1 &&
                    save.savefile(a2.data(), "ab", sizeof a2) == 1 &&
                    save.savefile(a3.data(), "ab", sizeof a3) == 1 && save.commit() == 1;
  if (!good) io.err << "k55tool: cannot write " << path << ": " << save.reason() << "\n";
  return good;
}

bool refused_by_check(const Images& img, const std::string& path, bool force, const char* forced,
                      Streams io) {
  const std::vector<std::string> found = check_findings(img);
  if (found.empty() || force) return false;
  io.err << "k55tool: " << name_of(path, "standard input") << " fails the check:\n";
  for (const std::string& f : found) io.err << "  " << f << "\n";
  io.err << "k55tool: nothing written; --force " << forced << "\n";
  return true;
}

}  // namespace k55
