// The 242-byte configuration file: the image, then arrays 1, 2 and 3.
#pragma once

#include <cstdint>
#include <string>

#include "model/images.h"

namespace k55 {

uint8_t fileexist(const char* fnamestartadr);
// The file a load of `name` reads: `name` when it exists; else the one file
// of its folder whose name matches regardless of case (a name typed in
// capitals finds box.cfg); else `name`.
std::string load_name(const std::string& name);
// mode is "wb" or "ab". 0 when the file cannot be opened, written, flushed
// to the disk or closed.
uint8_t savefile(const char* fnamestartadr, const uint8_t* startadr, const char* mode,
                 uint8_t howmany);
// A byte beyond the end of the file is stored as 0xFF. 0 when the file
// cannot be opened or read; the bytes at startadr are then left alone.
uint8_t loadfile(const char* fnamestartadr, uint8_t* startadr, int32_t offset, uint8_t howmany);

// A save that replaces its file only when it is whole: "wb" starts a new file
// beside the target, "ab" appends to it, and commit renames it over the
// target. A save not committed leaves the target as it was and removes the
// new file. Only regular files are replaced.
class FileSave {
 public:
  explicit FileSave(const char* fnamestartadr);
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  // One step of the save, with the results of savefile.
  uint8_t savefile(const uint8_t* startadr, const char* mode, uint8_t howmany);
  // 1 when the new file has taken the target's place.
  uint8_t commit();
  // Why the step that returned 0 failed, as strerror words it.
  const std::string& reason() const { return reason_; }

 private:
  uint8_t start();
  void discard();
  uint8_t fail(const char* why);
  uint8_t fail_errno();

  std::string target_;
  std::string temp_;  // empty while no new file exists
  std::string reason_;
};

// The four steps of a save: databufout, then warray1 to warray3. 1 when all
// four were written and the file replaced; else why not in *reason, when given.
uint8_t saveconfig(const char* fnamestartadr, const Images& img, std::string* reason = nullptr);
// How a load reads each of its steps: loadfile, or a stand-in under test.
using LoadStep = uint8_t (*)(const char* fnamestartadr, uint8_t* startadr, int32_t offset,
                             uint8_t howmany);
// The four steps of a load: databufin, then rarray1 to rarray3, each step
// only after the one before succeeded. 1 when all four succeeded; otherwise
// the read side is left as it was, none of the steps kept.
uint8_t loadconfig(const char* fnamestartadr, Images& img, LoadStep load = loadfile);
// Why a load of `name` failed, `cause` the errno it left: what the file is
// when it is no regular file (a FIFO, a device), which no load reads, else
// the system's reason.
std::string load_failure(const std::string& name, int cause);

}  // namespace k55
