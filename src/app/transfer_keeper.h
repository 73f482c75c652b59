// k55eedi's observer: what each transfer came to, built by the outcome
// builder, kept (a read's backup, every transfer's line in the history)
// and then drawn by the status line; the edits of a programme that ends for
// want of power kept for F4. The other events go to the status line as they
// come.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/status_line.h"
#include "app/transfer_outcome.h"
#include "files/history.h"
#include "transfer/observer.h"

namespace k55 {

class TransferKeeper : public CommandObserver {
 public:
  // Keeps a read as a backup (its path into the outcome); false with the
  // reason in *error when it cannot.
  using Backup = std::function<bool(TransferOutcome&, const Images&, std::string* error)>;
  // Keeps what the operator edited; returns what to tell the operator.
  using Keep = std::function<std::string(const Images&)>;

  explicit TransferKeeper(StatusLine& status, Backup backup = nullptr)
      : status_(status), backup_(std::move(backup)) {}
  // Why the link did not take a store since it was last asked (the virtual
  // pager's memory file that cannot be written); empty when it took.
  void on_store_error(std::function<std::string()> take) { take_store_error_ = std::move(take); }
  // Keeps the edits of a programme that ends for want of power.
  void on_power_lost(Keep keep) { keep_unsaved_ = std::move(keep); }
  // Each transfer's line goes to `history` as `programme`'s ("k55eedi",
  // "k55eedi 5001") over `link` (its description).
  void keep_history(History* history, std::string programme, std::string link) {
    history_ = history;
    programme_ = std::move(programme);
    link_ = std::move(link);
  }

  void transfer_begin(int bytes, int cells) override;
  void write_verified(const Images& img) override;
  void pager_read(const Images& img) override;
  void arrays_read(const Images& img) override;
  void command_begin() override { status_.command_begin(); }
  void file_loaded(const std::string& name, const std::string& problem) override {
    status_.file_loaded(name, problem);
  }
  void file_saved(const std::string& name, const std::string& problem) override {
    status_.file_saved(name, problem);
  }
  void file_checked(const std::string& name, const std::string& fault) override {
    status_.file_checked(name, fault);
  }
  void check_answered(bool taken) override { status_.check_answered(taken); }
  void power_lost(const Images& img, const std::string& problem) override;

  // The last transfer: its command ("F1", "F2") and what it came to; empty
  // before the first.
  const std::string& last_command() const { return last_command_; }
  const TransferOutcome& last() const { return last_; }
  // What to tell on the terminal after the programme's end; empty when nothing.
  const std::string& parting_words() const { return parting_; }

 private:
  // The outcome kept in the history as `command`'s; why not, told once.
  std::string record(const TransferOutcome& outcome, const char* command);

  StatusLine& status_;
  Backup backup_;
  std::function<std::string()> take_store_error_;
  Keep keep_unsaved_;
  History* history_ = nullptr;
  std::string programme_;
  std::string link_;
  std::string last_command_;
  TransferOutcome last_;
  std::string parting_;
};

}  // namespace k55
