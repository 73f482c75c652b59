// What the programmes tell of their transfers and files: the status line, the
// backups of what was read and k55tool's progress listen here. Nothing told
// changes what a command does.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "model/images.h"

namespace k55 {

class CommandObserver {
 public:
  virtual ~CommandObserver() = default;
  // A transfer of this many EEPROM bytes and array cells begins.
  virtual void transfer_begin(int bytes, int cells) = 0;
  // A write is done and its read-back begins.
  virtual void verifying() {}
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
  // The PCF5001 programmer's arrays as the screen shows them (the read
  // side), after each key: `from_pager` once they were read or written.
  virtual void arrays_shown(const Images& img, bool from_pager) {
    (void)img;
    (void)from_pager;
  }
  // The pager has no power and the programme ends: the configuration on the
  // screen, encoded as a save would write it, is all that is left of the edits.
  // `problem` says why the encoding failed, when it did (the arrays then
  // hold no new pager numbers).
  virtual void power_lost(const Images& img, const std::string& problem) {
    (void)img;
    (void)problem;
  }
};

// Passes the events of a transfer on to `next` (none when null), and runs
// `on_verifying` first when a write's read-back begins: the progress a mode
// draws itself.
class VerifyingRelay : public CommandObserver {
 public:
  VerifyingRelay(CommandObserver* next, std::function<void()> on_verifying)
      : next_(next), on_verifying_(std::move(on_verifying)) {}
  void transfer_begin(int bytes, int cells) override {
    if (next_) next_->transfer_begin(bytes, cells);
  }
  void verifying() override {
    on_verifying_();
    if (next_) next_->verifying();
  }
  void write_verified(const Images& img) override {
    if (next_) next_->write_verified(img);
  }
  void pager_read(const Images& img) override {
    if (next_) next_->pager_read(img);
  }
  void arrays_read(const Images& img) override {
    if (next_) next_->arrays_read(img);
  }

 private:
  CommandObserver* next_;
  std::function<void()> on_verifying_;
};

}  // namespace k55
