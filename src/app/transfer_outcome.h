// What a transfer came to, built once for both programmes: the verdict, the
// pager numbers it touched, the first difference, why it found nothing, the
// backup of what it read, and its line in the history.
#pragma once

#include <string>
#include <vector>

#include "codec/decode.h"
#include "files/history.h"
#include "link/verified.h"
#include "model/images.h"

namespace k55 {

struct TransferOutcome {
  std::string verdict{};               // "verified", "failed", "read", "same", "different"
  std::vector<PagerNumber> numbers{};  // the active addresses read, written or compared
  std::string difference{};            // the first byte or cell that differs
  std::string reason{};                // why nothing was read or written, or how far it got
  std::string backup{};                // where what was read is kept
  Differing differing{};               // image bytes and array cells that differ
};

// Whether a read-back that looks like nothing answered proves the write it
// matches. k55eedi takes it, as its screen's "ok!" does; k55tool does not.
enum class SilentReadBack { proves, fails };

// A write read back: the read side beside the write side.
TransferOutcome written(const Images& img, SilentReadBack silent);
// The whole pager read (F2, k55tool read): "read", or "failed" when nothing
// answered.
TransferOutcome read_whole(const Images& img);
// The three arrays read alone (the PCF5001 programmer's F2).
TransferOutcome read_arrays_alone(const Images& img);
// The pager read beside a file put where a write would have put it
// (k55tool verify): "same", "different", or "failed" when nothing answered.
TransferOutcome compared(const Images& img);

// The read side kept as a new backup in `folder`, named by the present time;
// its path goes into the outcome. False, with the reason, when it cannot be.
bool keep_backup(TransferOutcome& outcome, const Images& img, const std::string& folder,
                 std::string* error);

// The outcome's line in the history: `command` ("F1", "write") of
// `programme` ("k55eedi", "k55tool") over `link` (its description).
HistoryLine history_line(const TransferOutcome& outcome, std::string programme, std::string command,
                         std::string link);

}  // namespace k55
