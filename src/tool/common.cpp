/*
 * Brings a configuration file, or standard input for "-", into the read side of an Images, turns
 * that into a Record, and writes an image with its three arrays back out. A caller loads first,
 * then may ask refused_by_check for findings and decode the same Images. Failures are told on the
 * error stream of the Streams and come back as false, so callers need not word them again. The
 * remaining functions word encoder refusals, history problems and port notices the same way for
 * each command.
 */
#include "tool/common.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "codec/decode.h"
#include "codec/pagernum.h"
#include "files/configfile.h"
#include "files/durable.h"
#include "model/layout.h"
#include "model/shown.h"

namespace k55 {

namespace {

constexpr const char* kStdio = "-";

std::string name_of(const std::string& path, const char* stream) {
  return path == kStdio ? stream : path;
}

// The read side from the bytes of a file, as the load takes them: the image,
// then arrays 1 to 3, each byte beyond the end as 0xFF.
void place(std::vector<uint8_t> bytes, Images& img) {
  // Only short input grows here: three bytes too few become three bytes of 0xFF at the end. Longer
  // input keeps its length, and the copy below takes just the first kConfigBytes of it.
  bytes.resize(std::max<size_t>(bytes.size(), kConfigBytes), 0xFF);
  ConfigBytes laid{};
  std::copy_n(bytes.begin(), kConfigBytes, laid.begin());
  place_read_side(laid, img);
}

// Meant for a size that differs from kConfigBytes: an exact one would get the wording for a file
// that is too long. load_read_side tests that before it calls.
std::string size_warning_for(const std::string& name, long long size) {
  std::string text =
      name + " is " + std::to_string(size) + " bytes long, not " + std::to_string(kConfigBytes);
  return text + (size < kConfigBytes ? "; the missing bytes read as 0xFF"
                                     : "; the bytes after them are not read");
}

bool load_stdin(Images& img, Streams io, long long* size) {
  // The streambuf iterators take each byte as it comes; formatted reading would drop those that
  // look like white space. Empty input is no error: it loads as all 0xFF and is warned about as 0
  // bytes long.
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

// A file in the folder of `path` whose name differs from its own in the
// case of letters only: the name k55eedi gives a file when F3 saves under
// a name typed in lower case. Empty when there is none.
std::string in_other_letters(const std::string& path) {
  const std::filesystem::path wanted(path);
  const std::string name = wanted.filename().string();
  const auto folded = [](std::string text) {
    // toupper is undefined for a negative char, which a byte above 0x7F can be, hence the cast to
    // unsigned char first.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
  };
  std::error_code ec;
  // A bare file name has an empty parent path, which cannot be listed, so the current folder
  // stands in for it.
  const std::filesystem::path folder = wanted.has_parent_path() ? wanted.parent_path() : ".";
  // With the error code given, a folder that cannot be opened yields no entries instead of
  // throwing, and the answer is then empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string other = entry.path().filename().string();
    if (other != name && folded(other) == folded(name)) return other;
  }
  return {};
}

bool load_file(const std::string& path, Images& img, Streams io, long long* size) {
  // Cleared so that an error number left by an earlier call is not taken for the cause of this
  // load's failure.
  errno = 0;
  if (loadconfig(path.c_str(), img) == 1) {
    // The size serves the length warning alone. Should stat fail after a good load, the expected
    // size is assumed and no warning follows.
    struct stat st;
    *size = stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : kConfigBytes;
    return true;
  }
  // Kept at once, since the calls below may change errno before it is compared with ENOENT.
  const int cause = errno;
  const std::string why = load_failure(path, cause);
  io.err << "k55tool: cannot read " << shown(path, kShownNameMax) << ": " << why << "\n";
  if (cause == ENOENT) {
    if (const std::string other = in_other_letters(path); !other.empty()) {
      io.err << "k55tool: note: " << shown(other)
             << " is there, the same name in other letters: k55eedi takes every letter of a "
                "file name typed in F3 and F4 as a capital, and file names tell capitals from "
                "small letters\n";
    }
  }
  return false;
}

bool save_stdout(const Image& image, const Cells& a1, const Cells& a2, const Cells& a3,
                 Streams io) {
  auto put = [&io](const uint8_t* data, size_t size) {
    io.out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  };
  put(image.data(), image.size());
  // The arrays follow the image in the order 1, 2, 3, the order save_side uses for a file, so both
  // outputs have the same layout.
  for (const Cells* cells : {&a1, &a2, &a3}) put(cells->data(), cells->size());
  // Flushed before the test, as a full disk or a closed pipe may show only when the buffered bytes
  // are really written.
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
  // A wrong length is a warning, not a failure. `*size_warning` is left untouched when the length
  // is right, so a caller should pass an empty string.
  if (size != kConfigBytes) {
    const std::string warning = size_warning_for(name_of(path, "standard input"), size);
    io.err << "k55tool: warning: " << warning << "\n";
    if (size_warning != nullptr) *size_warning = warning;
  }
  return true;
}

void decode(const Images& img, Record& rec) {
  // The defaults must go in first; laid down after the decoding they would overwrite what it set.
  initram(rec);
  conv_databufin(rec, img);
}

bool save_side(const std::string& path, const Image& image, const Cells& a1, const Cells& a2,
               const Cells& a3, Streams io) {
  if (path == kStdio) return save_stdout(image, a1, a2, a3, io);
  FileSave save(path.c_str());
  // The chain stops at the first step that fails, so commit is reached only when all four parts
  // were written. The first part opens with "wb" and the others append, which makes their order
  // the file's layout.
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
  // With force the findings are dropped without a word, and the caller goes on as if there were
  // none.
  if (found.empty() || force) return false;
  io.err << "k55tool: " << name_of(path, "standard input") << " fails the check:\n";
  for (const std::string& f : found) io.err << "  " << f << "\n";
  io.err << "k55tool: nothing written; --force " << forced << "\n";
  return true;
}

int refused_address(uint8_t code) {
  return refused(code).address;
}

const char* refusal_message(uint8_t code) {
  return refusal_text(refused(code).why);
}

std::string refusal(uint8_t code, const Record& rec) {
  const int address = refused_address(code);
  // Addresses count from 0 in the code and from 1 for the operator, so address 1 is told as
  // "Address 2". The number is taken as exactly 7 characters, with no need of a terminator, and
  // the message brings its own leading space after the colon.
  return "Address " + std::to_string(address + 1) + " (PN " +
         std::string(rec.address[address].pn, 7) + "):" + refusal_message(code);
}

void keep_in_history(History& history, const HistoryLine& line, std::time_t when, Streams io) {
  // A failed append is told but not returned, so the caller's own result does not change with it.
  history.append(line, when);
  const std::string problem = history.take_problem();
  if (!problem.empty()) io.err << "k55tool: history not written: " << problem << "\n";
}

ClaimNotice port_notice(std::ostream& err) {
  // The notice holds a reference to `err`, so the stream must outlive it. Each notice is flushed
  // to be seen while the wait is still going on.
  return [&err](const std::string& notice) { err << "k55tool: " << notice << "\n" << std::flush; };
}

}  // namespace k55
