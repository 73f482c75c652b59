// One transfer over the pager link: a read as F2 makes it, a write with its
// verification as F1 makes it, or a read compared with a file.
#include "transfer/transfer.h"

#include <string>

#include "codec/byte_names.h"
#include "codec/decode.h"
#include "files/backup.h"
#include "link/at24c01.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "link/verified.h"
#include "tool/common.h"

namespace k55 {

namespace {

// Every line at rest again once a command's transfer is over: k55tool's own
// end, where the programme's commands leave the PCF5001 lines to the next one.
void rest_lines(Link& link) {
  reset_5001(link);
}

// The lines at rest after a transfer stopped at a boundary, as its end
// leaves them.
void rest_after_stop(Link& link) {
  release_pin(link);
  reset_5001(link);
}

// The verdict on a read-back beside what was meant to be there, told on
// io.err as a write tells it; true when everything matched and the read
// looks like a chip that answered.
bool judge(const Images& img, const std::string& nobody, TransferReport* report, Streams io) {
  const bool same = everything_verified(img);
  const Differing d = count_differences(img);
  if (report != nullptr) {
    report->bytes = d.bytes;
    report->cells = d.cells;
    if (!same) report->difference = describe_difference(img);
    report->reason = nobody;
  }
  if (same && nobody.empty()) return true;
  if (same) {
    io.err << nobody << "; the write is not verified\n";
    return false;
  }
  io.err << differing_text(d) << "; first difference: " << describe_difference(img) << "\n";
  if (!nobody.empty()) io.err << "hint: " << nobody << "\n";
  return false;
}

}  // namespace

bool powered(Link& link, Streams io) {
  if (power_detect(link) == 1) return true;
  io.err << kNoPowerText << "\n";
  return false;
}

std::string read_pager(Link& link, Images& img, Streams io) {
  io.err << "Read from pager..." << std::flush;
  try {
    read_pager(link, img, nullptr);
  } catch (const TransferStopped& stopped) {
    rest_after_stop(link);
    throw TransferStopped(std::string("in the read, ") + stopped.what(), true);
  }
  rest_lines(link);
  const std::string nobody = nothing_answered(img);
  io.err << (nobody.empty() ? "ok!" : "fail!") << "\n";
  return nobody;
}

bool write_pager(Link& link, Images& img, Streams io, TransferReport* report) {
  io.err << "Write to pager..." << std::flush;
  bool verifying = false;
  VerifyingRelay progress(nullptr, [&io, &verifying] {
    verifying = true;
    io.err << "\nVerifying..." << std::flush;
  });
  bool same = false;
  try {
    same = write_and_verify(link, img, &progress);
  } catch (const TransferStopped& stopped) {
    rest_after_stop(link);
    if (!verifying) throw;
    throw TransferStopped(std::string("in the verification, ") + stopped.what(),
                          stopped.untouched());
  }
  rest_lines(link);
  // A read-back that looks like a chip that did not answer is no proof,
  // even when it matches what was written.
  const std::string nobody = nothing_answered(img);
  io.err << (same && nobody.empty() ? "ok!" : "fail!") << "\n";
  return judge(img, nobody, report, io);
}

int read_command(Link& link, const std::string& out, const std::string& backups, Streams io,
                 TransferReport* report) {
  TransferReport unused;
  TransferReport& r = report != nullptr ? *report : unused;
  r.outcome = "failed";
  if (!powered(link, io)) {
    r.reason = kNoPowerText;
    return kRefused;
  }
  Images img;
  const std::string nobody = read_pager(link, img, io);
  r.numbers = active_numbers(img);
  // Kept before OUT is written, so that a bad OUT never loses the read.
  std::string error;
  const std::optional<std::string> backup = write_backup(img, backups, std::time(nullptr), &error);
  if (backup) {
    io.err << "backup " << *backup << "\n";
    r.backup = *backup;
  } else {
    io.err << "k55tool: no backup: " << error << "\n";
  }
  if (!nobody.empty()) {
    io.err << nobody << "; " << (out == "-" ? "standard output" : out) << " not written\n";
    r.reason = nobody;
    return kRefused;
  }
  r.outcome = "read";
  if (!save_side(out, img.databufin, img.rarray1, img.rarray2, img.rarray3, io)) return kTrouble;
  // A read that fails the check is kept, and counts as check counts it.
  r.findings = check_findings(img);
  for (const std::string& f : r.findings) io.err << "note: " << f << "\n";
  return r.findings.empty() ? kDone : kRefused;
}

int write_command(Link& link, const std::string& in, bool force, Streams io,
                  TransferReport* report) {
  Images img;
  if (!load_read_side(in, img, io)) return kTrouble;
  if (refused_by_check(img, in, force, "writes it as it stands", io)) {
    if (report != nullptr) {
      report->outcome = "refused";
      report->findings = check_findings(img);
    }
    return kRefused;
  }
  if (report != nullptr) report->outcome = "failed";
  write_as_read(img);
  if (report != nullptr) report->numbers = written_numbers(img);
  if (!powered(link, io)) {
    if (report != nullptr) report->reason = kNoPowerText;
    return kRefused;
  }
  const bool verified = write_pager(link, img, io, report);
  if (report != nullptr && verified) report->outcome = "verified";
  return verified ? kDone : kRefused;
}

int verify_command(Link& link, const std::string& file, Streams io, TransferReport* report) {
  Images img;
  if (!load_read_side(file, img, io)) return kTrouble;
  TransferReport unused;
  TransferReport& r = report != nullptr ? *report : unused;
  r.outcome = "failed";
  // The file stands where a write would have put what it sends.
  write_as_read(img);
  r.numbers = written_numbers(img);
  if (!powered(link, io)) {
    r.reason = kNoPowerText;
    return kRefused;
  }
  const std::string nobody = read_pager(link, img, io);
  if (!nobody.empty()) {
    io.err << nobody << "; nothing to compare\n";
    r.reason = nobody;
    return kRefused;
  }
  const bool same = judge(img, nobody, &r, io);
  r.outcome = same ? "same" : "different";
  if (same) io.err << "the pager holds " << (file == "-" ? "standard input" : file) << "\n";
  return same ? kDone : kRefused;
}

}  // namespace k55
