#include "app/status_line.h"

#include <algorithm>
#include <utility>

#include "codec/byte_names.h"
#include "codec/decode.h"
#include "link/verified.h"
#include "transfer/transfer.h"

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

// A note (" History not written: ...") goes after what happened, the first
// sentence, so that the line's start and end keep what the transfer came to.
std::string with_note(const std::string& text, const std::string& note) {
  if (note.empty()) return text;
  const size_t end = text.find(". ");
  if (end == std::string::npos) return text + "." + note;
  return text.substr(0, end + 1) + note + text.substr(end + 1);
}

}  // namespace

StatusLine::StatusLine(std::string link_description, Show show, Backup backup)
    : link_(std::move(link_description)), show_(std::move(show)), backup_(std::move(backup)) {
  set(" Link: " + link_);
}

void StatusLine::set(std::string text) {
  text_ = std::move(text);
  if (show_) show_(text_);
}

void StatusLine::transfer_begin(int bytes, int cells) {
  if (take_store_error_) take_store_error_();  // an older failure is no news of this transfer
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

std::string StatusLine::record(HistoryLine line) {
  if (history_ == nullptr) return {};
  line.programme = programme_;
  line.link = link_;
  history_->append(std::move(line));
  const std::string problem = history_->take_problem();
  return problem.empty() ? std::string() : " History not written: " + problem + ".";
}

void StatusLine::write_verified(const Images& img) {
  const Differing d = count_differences(img);
  const std::string store_error = take_store_error_ ? take_store_error_() : std::string();
  HistoryLine kept{.command = "F1", .numbers = written_numbers(img), .outcome = "verified"};
  // Data the memory file already held verify although the store failed.
  if (d.bytes == 0 && d.cells == 0) {
    set(with_note(" Verified. Link: " + link_, record(kept)));
    return;
  }
  kept.outcome = "failed";
  kept.difference = describe_difference(img);
  if (every_byte_reads_ff(img.databufin) && d.bytes > 0) kept.reason = kEepromSilent;
  // The hint before the first difference: the terminal shows 80 columns, and
  // the counts, the hint and the start of the named setting fit in them.
  std::string line = " " + differing_text(d) + ". ";
  if (!store_error.empty()) line = " Memory file not written: " + store_error + "." + line;
  if (!kept.reason.empty()) line += "All read 0xFF: nothing answered. ";
  set(with_note(line + kept.difference, record(kept)));
}

void StatusLine::pager_read(const Images& img) {
  HistoryLine kept{.command = "F2", .numbers = active_numbers(img), .outcome = "read"};
  kept.reason = nothing_answered(img);
  if (!kept.reason.empty()) kept.outcome = "failed";
  std::string text = " Link: " + link_;
  if (backup_) {
    std::string error;
    kept.backup = backup_(img, &error);
    text =
        kept.backup.empty() ? " No backup of this read: " + error : " Read kept as " + kept.backup;
  }
  set(with_note(text, record(kept)));
}

// An idle read-data line reads as 1 in every cell, so such a read may be no
// read at all; the message line still says "ok!".
void StatusLine::arrays_read(const Images& img) {
  HistoryLine kept{.command = "F2", .numbers = active_numbers(img), .outcome = "read"};
  if (every_cell_reads_one(img)) {
    kept.outcome = "failed";
    kept.reason = kDecoderSilent;
  }
  const std::string problem = record(kept);
  if (!kept.reason.empty()) {
    set(with_note(" Every cell read 1: nothing may have answered. Link: " + link_, problem));
  } else if (!problem.empty()) {
    set(with_note(" Link: " + link_, problem));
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

void StatusLine::power_lost(const Images& img, const std::string& problem) {
  if (!problem.empty()) {
    const size_t words = problem.find_first_not_of(' ');
    parting_ = "the configuration on the screen could not be kept: " +
               problem.substr(words == std::string::npos ? 0 : words);
  } else if (keep_unsaved_) {
    parting_ = keep_unsaved_(img);
  }
}

}  // namespace k55
