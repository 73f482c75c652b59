// The status line below the 80 x 25 screen: the link in use, a transfer's
// progress, and after a failed write which bytes and cells differ. It hears
// every transfer's outcome, so it also keeps each one in the history.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "files/history.h"
#include "link/link.h"
#include "transfer/observer.h"

namespace k55 {

class StatusLine : public CommandObserver, public TransferMeter {
 public:
  using Show = std::function<void(const std::string&)>;
  // Keeps a read as a backup: its path, or empty with the reason in *error.
  using Backup = std::function<std::string(const Images&, std::string* error)>;
  // Keeps what the operator edited; returns what to tell the operator.
  using Keep = std::function<std::string(const Images&)>;

  StatusLine(std::string link_description, Show show, Backup backup = nullptr);
  // Why the link did not take a store since it was last asked (the virtual
  // pager's memory file that cannot be written); empty when it took.
  void on_store_error(std::function<std::string()> take) { take_store_error_ = std::move(take); }
  // Keeps the edits of a programme that ends for want of power; returns what
  // to tell the operator once the screen is gone.
  void on_power_lost(Keep keep) { keep_unsaved_ = std::move(keep); }
  // Each transfer's outcome goes to `history` as `programme`'s ("k55eedi",
  // "k55eedi 5001"); a history that cannot be written is told once.
  void keep_history(History* history, std::string programme) {
    history_ = history;
    programme_ = std::move(programme);
  }

  void transfer_begin(int bytes, int cells) override;
  void write_verified(const Images& img) override;
  void pager_read(const Images& img) override;
  void arrays_read(const Images& img) override;
  void eeprom_byte() override;
  void array_cell() override;
  void file_loaded(const std::string& name, const std::string& problem) override;
  void file_saved(const std::string& name, const std::string& problem) override;
  void command_begin() override;
  void file_checked(const std::string& name, const std::string& fault) override;
  void check_answered(bool taken) override;
  void power_lost(const Images& img, const std::string& problem) override;

  const std::string& text() const { return text_; }
  // What to tell on the terminal after the programme's end; empty when nothing.
  const std::string& parting_words() const { return parting_; }

 private:
  void progress();
  void set(std::string text);
  // The line of a transfer in the history; the note for the status text
  // when the history could not be written (once).
  std::string record(HistoryLine line);

  std::string link_;
  Show show_;
  Backup backup_;
  std::function<std::string()> take_store_error_;
  Keep keep_unsaved_;
  std::string parting_;
  // A loaded file under its check question: its name and what is wrong.
  std::string checked_name_;
  std::string checked_fault_;
  History* history_ = nullptr;
  std::string programme_;
  std::string text_;
  int bytes_total_ = 0;
  int cells_total_ = 0;
  int bytes_done_ = 0;
  int cells_done_ = 0;
};

}  // namespace k55
