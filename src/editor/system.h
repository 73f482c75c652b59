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
  // F1 to F4 begin: what was told of the command before is no news of this one.
  virtual void command_begin() {}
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
  // A file was read but failed its check (`fault`): it is loaded only when
  // the operator answers the question with Y.
  virtual void file_checked(const std::string& name, const std::string& fault) {
    (void)name;
    (void)fault;
  }
  // The checksum or data question has been answered: the data taken or not.
  virtual void check_answered(bool taken) { (void)taken; }
  // The pager has no power and the programme ends: the configuration on the
  // screen, encoded as a save would write it, is all that is left of the edits.
  // `problem` says why the encoding failed, when it did (the arrays then
  // hold no new pager numbers).
  virtual void power_lost(const Images& img, const std::string& problem) {
    (void)img;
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
