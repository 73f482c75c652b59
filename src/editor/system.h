// Everything one run of the programme works on: the record, the editor state,
// the images and arrays, and the two seams to the world. Every procedure takes
// it; a test builds a fresh one.
#pragma once

#include <string>

#include "console/console.h"
#include "editor/editor_state.h"
#include "link/link.h"
#include "model/images.h"
#include "model/record.h"

namespace k55 {

// Told of what the commands move over the cable, for the operator's status
// line and the backups of what was read. Nothing here changes what a command does.
class CommandObserver {
 public:
  virtual ~CommandObserver() = default;
  // A transfer of this many EEPROM bytes and array cells begins.
  virtual void transfer_begin(int bytes, int cells) = 0;
  // A write has been read back: the read side beside the write side.
  virtual void write_verified(const Images& img) = 0;
  // An image and the three arrays have just been read from the pager.
  virtual void pager_read(const Images& img) = 0;
  // The three arrays alone have just been read from the pager.
  virtual void arrays_read(const Images& img) = 0;
  // A configuration file has been loaded or saved; `problem` says why not
  // when it could not be.
  virtual void file_loaded(const std::string& name, const std::string& problem) {
    (void)name;
    (void)problem;
  }
  virtual void file_saved(const std::string& name, const std::string& problem) {
    (void)name;
    (void)problem;
  }
};

struct System {
  System(Console& console, Link link) : con(console), link(link) {}
  Record rec{};
  EditorState ed{};
  Images img{};
  Console& con;
  Link link;
  CommandObserver* observer = nullptr;
  Screen& screen() { return con.screen(); }
};

}  // namespace k55
