/*
 * Turns the end of each transfer into an outcome and passes it on, first to the history and then
 * to the status line. Each ending method builds the outcome, gathers in an Unkept what could not
 * be kept, and draws last, so that the drawn text can tell of a failed store, backup or history
 * line.
 */
#include "app/transfer_keeper.h"

namespace k55 {

void TransferKeeper::transfer_begin(int bytes, int cells) {
  if (take_store_error_) take_store_error_();  // an older failure is no news of this transfer
  status_.transfer_begin(bytes, cells);
}

std::string TransferKeeper::record(const TransferOutcome& outcome, const char* command) {
  last_command_ = command;
  last_ = outcome;
  if (history_ == nullptr) return {};
  history_->append(history_line(outcome, programme_, command, link_));
  return history_->take_problem();
}

void TransferKeeper::write_verified(const Images& img) {
  const TransferOutcome outcome = written(img, SilentReadBack::proves);
  Unkept unkept;
  unkept.store = take_store_error_ ? take_store_error_() : std::string();
  unkept.history = record(outcome, "F1");
  status_.write_ended(outcome, unkept);
}

void TransferKeeper::pager_read(const Images& img) {
  TransferOutcome outcome = read_whole(img);
  Unkept unkept;
  // Must come before record: the backup puts its path into the outcome, and the history line
  // copies it from there.
  if (backup_) backup_(outcome, img, &unkept.backup);
  unkept.history = record(outcome, "F2");
  status_.read_ended(outcome, unkept);
}

void TransferKeeper::arrays_read(const Images& img) {
  const TransferOutcome outcome = read_arrays_alone(img);
  Unkept unkept;
  unkept.history = record(outcome, "F2");
  status_.arrays_ended(outcome, unkept);
}

void TransferKeeper::power_lost(const Images& img, const std::string& problem) {
  if (!problem.empty()) {
    // A problem of blanks alone gives npos, which substr would reject by throwing; it is then kept
    // whole.
    const size_t words = problem.find_first_not_of(' ');
    parting_ = "the configuration on the screen could not be kept: " +
               problem.substr(words == std::string::npos ? 0 : words);
  } else if (keep_unsaved_) {
    parting_ = keep_unsaved_(img);
  }
}

}  // namespace k55
