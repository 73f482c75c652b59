#include "tool/pager_commands.h"

#include <string>

#include "link/at24c01.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "link/verified.h"
#include "tool/common.h"
#include "transfer/transfer.h"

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
// io.err as a write tells it.
void tell(const TransferOutcome& o, Streams io) {
  const bool same = o.differing.bytes == 0 && o.differing.cells == 0;
  if (same && o.reason.empty()) return;
  if (same) {
    io.err << o.reason << "; the write is not verified\n";
    return;
  }
  io.err << differing_text(o.differing) << "; first difference: " << o.difference << "\n";
  if (!o.reason.empty()) io.err << "hint: " << o.reason << "\n";
}

// The report's outcome, its findings kept.
void report_as(TransferReport& r, const TransferOutcome& o) {
  static_cast<TransferOutcome&>(r) = o;
}

}  // namespace

bool powered(Link& link, Streams io) {
  if (power_detect(link) == 1) return true;
  io.err << kNoPowerText << "\n";
  return false;
}

std::string checked_read(Link& link, Images& img, Streams io) {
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

TransferOutcome write_pager(Link& link, Images& img, Streams io) {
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
  const TransferOutcome outcome = written(img, SilentReadBack::fails);
  io.err << (same && outcome.reason.empty() ? "ok!" : "fail!") << "\n";
  tell(outcome, io);
  return outcome;
}

int read_command(Link& link, const std::string& out, const std::string& backups, Streams io,
                 TransferReport* report) {
  TransferReport unused;
  TransferReport& r = report != nullptr ? *report : unused;
  r.verdict = "failed";
  if (!powered(link, io)) {
    r.reason = kNoPowerText;
    return kRefused;
  }
  Images img;
  checked_read(link, img, io);
  report_as(r, read_whole(img));
  // Kept before OUT is written, so that a bad OUT never loses the read.
  std::string error;
  if (keep_backup(r, img, backups, &error)) {
    io.err << "backup " << r.backup << "\n";
  } else {
    io.err << "k55tool: no backup: " << error << "\n";
  }
  if (!r.reason.empty()) {
    io.err << r.reason << "; " << (out == "-" ? "standard output" : out) << " not written\n";
    return kRefused;
  }
  if (!save_side(out, img.databufin, img.rarray1, img.rarray2, img.rarray3, io)) return kTrouble;
  // A read that fails the check is kept, and counts as check counts it.
  r.findings = check_findings(img);
  for (const std::string& f : r.findings) io.err << "note: " << f << "\n";
  return r.findings.empty() ? kDone : kRefused;
}

int write_command(Link& link, const std::string& in, bool force, Streams io,
                  TransferReport* report) {
  TransferReport unused;
  TransferReport& r = report != nullptr ? *report : unused;
  Images img;
  if (!load_read_side(in, img, io)) return kTrouble;
  if (refused_by_check(img, in, force, "writes it as it stands", io)) {
    r.verdict = "refused";
    r.findings = check_findings(img);
    return kRefused;
  }
  r.verdict = "failed";
  write_as_read(img);
  r.numbers = written_numbers(img);
  if (!powered(link, io)) {
    r.reason = kNoPowerText;
    return kRefused;
  }
  report_as(r, write_pager(link, img, io));
  return r.verdict == "verified" ? kDone : kRefused;
}

int verify_command(Link& link, const std::string& file, Streams io, TransferReport* report) {
  Images img;
  if (!load_read_side(file, img, io)) return kTrouble;
  TransferReport unused;
  TransferReport& r = report != nullptr ? *report : unused;
  r.verdict = "failed";
  // The file stands where a write would have put what it sends.
  write_as_read(img);
  r.numbers = written_numbers(img);
  if (!powered(link, io)) {
    r.reason = kNoPowerText;
    return kRefused;
  }
  checked_read(link, img, io);
  report_as(r, compared(img));
  if (!r.reason.empty()) {
    io.err << r.reason << "; nothing to compare\n";
    return kRefused;
  }
  tell(r, io);
  if (r.verdict == "same")
    io.err << "the pager holds " << (file == "-" ? "standard input" : file) << "\n";
  return r.verdict == "same" ? kDone : kRefused;
}

}  // namespace k55
