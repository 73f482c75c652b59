// The virtual pager's memory kept in a file between runs, so that it holds
// what a real pager would: each store replaces the file whole, never in part.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/state_path.h"
#include "pager/virtual_pager.h"

namespace k55::pager {

// The memory in the file. A missing file is a pager as shipped, and is
// created with its folders. A file of any size but 242 bytes, one that
// cannot be read or replaced, or one on a way that fails the state folder's
// rules, gives nullopt and a message, and is left as it is.
std::optional<Memory> load_memory_file(const std::string& path, std::string* error);

// Stores `memory` as the file, as a store of FilePager does.
bool save_memory_file(const std::string& path, const Memory& memory, std::string* error);

// A virtual pager on a memory file, locked from open to destruction: every
// store is saved at once, and a store that cannot be saved does not take.
// Each store writes a new file beside the old one (beside the file a
// symbolic link points to, with the old file's mode), syncs it and renames
// it over the old, in the folder judged at the open.
class FilePager {
 public:
  // nullptr and a message when the file cannot be used; *in_use, when
  // given, is set when another programme holds it.
  static std::unique_ptr<FilePager> open(const Clock& clock, const std::string& path, Faults faults,
                                         std::string* error, bool* in_use = nullptr);
  ~FilePager();
  FilePager(const FilePager&) = delete;
  FilePager& operator=(const FilePager&) = delete;
  VirtualPager& pager() { return pager_; }
  const std::string& path() const { return file_.path; }
  // Why the latest store that did not take failed (the system's reason, such
  // as "No space left on device"), once: empty when none failed since the
  // last call.
  std::string take_store_error();

 private:
  FilePager(const Clock& clock, HeldFile file, const Memory& memory, Faults faults, int lock_fd);

  HeldFile file_;
  std::string store_error_;
  int lock_fd_;
  VirtualPager pager_;
};

}  // namespace k55::pager
