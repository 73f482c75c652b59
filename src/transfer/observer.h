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

// Passes every event on to `next` (none when null), and runs `on_verifying`
// first when a write's read-back begins: the progress a mode draws itself.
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
