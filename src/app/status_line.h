// The status line below the 80 x 25 screen: the link in use, a transfer's
// progress, what came of it (after a failed write, which bytes and cells
// differ), and what became of a file. It draws text alone: what is kept of
// a transfer is kept before it is told here.
#pragma once

#include <functional>
#include <string>

#include "app/transfer_outcome.h"
#include "link/link.h"

namespace k55 {

// What could not be kept of a transfer, for the status line to tell.
struct Unkept {
  std::string history;  // why its line is not in the history (told once)
  std::string store;    // why the virtual pager's memory file did not take a write
  std::string backup;   // why a read has no backup
};

class StatusLine : public TransferMeter {
 public:
  using Show = std::function<void(const std::string&)>;

  StatusLine(std::string link_description, Show show);

  void transfer_begin(int bytes, int cells);
  void eeprom_byte() override;
  void array_cell() override;
  // What came of a write read back, of a whole read, of the arrays read alone.
  void write_ended(const TransferOutcome& outcome, const Unkept& unkept);
  void read_ended(const TransferOutcome& outcome, const Unkept& unkept);
  void arrays_ended(const TransferOutcome& outcome, const Unkept& unkept);
  void file_loaded(const std::string& name, const std::string& problem);
  void file_saved(const std::string& name, const std::string& problem);
  void command_begin();
  void file_checked(const std::string& name, const std::string& fault);
  void check_answered(bool taken);

  const std::string& text() const { return text_; }

 private:
  void progress();
  void set(std::string text);

  std::string link_;
  Show show_;
  // A loaded file under its check question: its name and what is wrong.
  std::string checked_name_;
  std::string checked_fault_;
  std::string text_;
  int bytes_total_ = 0;
  int cells_total_ = 0;
  int bytes_done_ = 0;
  int cells_done_ = 0;
};

}  // namespace k55
