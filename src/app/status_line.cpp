#include "app/status_line.h"

#include <utility>

#include "link/verified.h"

namespace k55 {

namespace {

constexpr int kBarWidth = 20;

std::string bar(int done, int total) {
  int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
}

std::string count(int done, int total, const char* what) {
  return std::to_string(done) + "/" + std::to_string(total) + " " + what;
}

// What the history could not take comes before what the status line has to
// say of the transfer.
std::string history_note(const Unkept& unkept) {
  return unkept.history.empty() ? std::string() : " History not written: " + unkept.history + ".";
}

}  // namespace

StatusLine::StatusLine(std::string link_description, Show show)
    : link_(std::move(link_description)), show_(std::move(show)) {
  set(" Link: " + link_);
}

void StatusLine::set(std::string text) {
  text_ = std::move(text);
  if (show_) show_(text_);
}

void StatusLine::transfer_begin(int bytes, int cells) {
  bytes_total_ = bytes;
  cells_total_ = cells;
  bytes_done_ = 0;
  cells_done_ = 0;
  progress();
}

void StatusLine::progress() {
  std::string line = " " + bar(bytes_done_ + cells_done_, bytes_total_ + cells_total_);
  if (bytes_total_ > 0) line += "  EEPROM " + count(bytes_done_, bytes_total_, "bytes");
  if (cells_total_ > 0) line += "  arrays " + count(cells_done_, cells_total_, "cells");
  set(line);
  // A transfer that reports nothing more at its end still leaves the bar.
  if (bytes_done_ == bytes_total_ && cells_done_ == cells_total_) set(" Done. Link: " + link_);
}

void StatusLine::eeprom_byte() {
  ++bytes_done_;
  // Every eighth byte is enough for the eye and keeps the terminal quiet.
  if (bytes_done_ % 8 == 0 || bytes_done_ == bytes_total_) progress();
}

void StatusLine::array_cell() {
  ++cells_done_;
  if (cells_done_ % 19 == 0 || cells_done_ == cells_total_) progress();
}

void StatusLine::write_ended(const TransferOutcome& outcome, const Unkept& unkept) {
  // Data the memory file already held verify although the store failed.
  if (outcome.verdict == "verified") {
    set(history_note(unkept) + " Verified. Link: " + link_);
    return;
  }
  // The hint before the first difference: the terminal shows 80 columns, and
  // the counts, the hint and the start of the named setting fit in them.
  std::string line = " " + differing_text(outcome.differing) + ". ";
  if (!unkept.store.empty()) line = " Memory file not written: " + unkept.store + "." + line;
  if (!outcome.reason.empty()) line += "All read 0xFF: nothing answered. ";
  set(history_note(unkept) + line + outcome.difference);
}

void StatusLine::read_ended(const TransferOutcome& outcome, const Unkept& unkept) {
  std::string text = " Link: " + link_;
  if (!outcome.backup.empty()) {
    text = " Read kept as " + outcome.backup;
  } else if (!unkept.backup.empty()) {
    text = " No backup of this read: " + unkept.backup;
  }
  set(history_note(unkept) + text);
}

// The message line still says "ok!" of a read in which every cell read 1.
void StatusLine::arrays_ended(const TransferOutcome& outcome, const Unkept& unkept) {
  const std::string note = history_note(unkept);
  if (!outcome.reason.empty()) {
    set(note + " Every cell read 1: nothing may have answered. Link: " + link_);
  } else if (!note.empty()) {
    set(note + " Link: " + link_);
  }
}

void StatusLine::file_loaded(const std::string& name, const std::string& problem) {
  set(problem.empty() ? " Loaded " + name : " Cannot load " + name + ": " + problem);
}

void StatusLine::file_saved(const std::string& name, const std::string& problem) {
  set(problem.empty() ? " Saved " + name : " Cannot save " + name + ": " + problem);
}

void StatusLine::command_begin() {
  checked_name_.clear();
  if (text_ != " Link: " + link_) set(" Link: " + link_);
}

void StatusLine::file_checked(const std::string& name, const std::string& fault) {
  checked_name_ = name;
  checked_fault_ = fault;
  set(" Not loaded yet: " + name + " has a " + fault);
}

void StatusLine::check_answered(bool taken) {
  if (checked_name_.empty()) return;  // the question of a read
  if (taken) {
    set(" Loaded " + checked_name_ + " despite its " + checked_fault_);
  } else {
    set(" Nothing loaded from " + checked_name_ + ": " + checked_fault_ + ", answered N");
  }
  checked_name_.clear();
}

}  // namespace k55
