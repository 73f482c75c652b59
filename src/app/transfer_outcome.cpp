/*
 * Judges a transfer from the images alone and puts the result into a TransferOutcome. A write is
 * judged by comparing both sides, a read by signs that nothing answered, a comparison by both. A
 * filled reason goes with the verdict "failed". The backup path is added afterwards, and
 * history_line copies the finished outcome, so it has to be called last.
 */
#include "app/transfer_outcome.h"

#include <ctime>
#include <optional>
#include <utility>

#include "codec/byte_names.h"
#include "files/backup.h"
#include "transfer/transfer.h"

namespace k55 {

TransferOutcome written(const Images& img, SilentReadBack silent) {
  TransferOutcome o{
      .verdict = "verified", .numbers = written_numbers(img), .differing = count_differences(img)};
  const bool same = o.differing.bytes == 0 && o.differing.cells == 0;
  if (!same) {
    o.verdict = "failed";
    o.difference = describe_difference(img);
    // An image written as all 0xFF rightly reads back so; only with a differing byte does 0xFF
    // point to silence.
    if (every_byte_reads_ff(img.databufin) && o.differing.bytes > 0) o.reason = kEepromSilent;
  }
  // Here even a read-back that matches fails if it looks like silence, and this reason replaces
  // the one set above.
  if (silent == SilentReadBack::fails) {
    o.reason = nothing_answered(img);
    if (!o.reason.empty()) o.verdict = "failed";
  }
  return o;
}

TransferOutcome read_whole(const Images& img) {
  TransferOutcome o{.verdict = "read", .numbers = active_numbers(img)};
  o.reason = nothing_answered(img);
  if (!o.reason.empty()) o.verdict = "failed";
  return o;
}

// An idle read-data line reads as 1 in every cell, so such a read may be no
// read at all.
TransferOutcome read_arrays_alone(const Images& img) {
  TransferOutcome o{.verdict = "read", .numbers = active_numbers(img)};
  if (every_cell_reads_one(img)) {
    o.verdict = "failed";
    o.reason = kDecoderSilent;
  }
  return o;
}

TransferOutcome compared(const Images& img) {
  TransferOutcome o{.verdict = "failed", .numbers = written_numbers(img)};
  // Silence is ruled out first, so "failed" from written below can only mean a difference and maps
  // to "different".
  o.reason = nothing_answered(img);
  if (!o.reason.empty()) return o;
  o = written(img, SilentReadBack::fails);
  o.verdict = o.verdict == "verified" ? "same" : "different";
  return o;
}

bool keep_backup(TransferOutcome& outcome, const Images& img, const std::string& folder,
                 std::string* error) {
  const std::optional<std::string> path = write_backup(img, folder, std::time(nullptr), error);
  if (path) outcome.backup = *path;
  return path.has_value();
}

HistoryLine history_line(const TransferOutcome& outcome, std::string programme, std::string command,
                         std::string link) {
  return {.programme = std::move(programme),
          .command = std::move(command),
          .link = std::move(link),
          .numbers = outcome.numbers,
          .outcome = outcome.verdict,
          .difference = outcome.difference,
          .reason = outcome.reason,
          .backup = outcome.backup};
}

}  // namespace k55
