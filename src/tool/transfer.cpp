// One transfer over the pager link: a read as F2 makes it, or a write with its
// verification as F1 makes it.
#include "transfer/transfer.h"

#include <string>

#include "codec/byte_names.h"
#include "files/backup.h"
#include "link/at24c01.h"
#include "link/lines.h"
#include "link/pcf5001.h"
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

}  // namespace

bool powered(Link& link, Streams io) {
  if (power_detect(link) == 1) return true;
  io.err << "No power supply error!\n";
  return false;
}

std::string read_pager(Link& link, Images& img, Streams io) {
  io.err << "Read from pager..." << std::flush;
  try {
    read_pager(link, img, nullptr);
  } catch (const TransferStopped& stopped) {
    rest_after_stop(link);
    throw TransferStopped(std::string("in the read, ") + stopped.what());
  }
  rest_lines(link);
  const std::string nobody = nothing_answered(img);
  io.err << (nobody.empty() ? "ok!" : "fail!") << "\n";
  return nobody;
}

bool write_pager(Link& link, Images& img, Streams io) {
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
    throw TransferStopped(std::string("in the verification, ") + stopped.what());
  }
  rest_lines(link);
  // A read-back that looks like a chip that did not answer is no proof,
  // even when it matches what was written.
  const std::string nobody = nothing_answered(img);
  const bool good = same && nobody.empty();
  io.err << (good ? "ok!" : "fail!") << "\n";
  if (good) return true;
  if (same) {
    io.err << nobody << "; the write is not verified\n";
    return false;
  }
  io.err << "first difference: " << describe_difference(img) << "\n";
  if (!nobody.empty()) io.err << "hint: " << nobody << "\n";
  return false;
}

int read_command(Link& link, const std::string& out, const std::string& backups, Streams io) {
  if (!powered(link, io)) return kRefused;
  Images img;
  const std::string nobody = read_pager(link, img, io);
  // Kept before OUT is written, so that a bad OUT never loses the read.
  std::string error;
  const std::optional<std::string> backup = write_backup(img, backups, std::time(nullptr), &error);
  if (backup) {
    io.err << "backup " << *backup << "\n";
  } else {
    io.err << "k55tool: no backup: " << error << "\n";
  }
  if (!nobody.empty()) {
    io.err << nobody << "; " << (out == "-" ? "standard output" : out) << " not written\n";
    return kRefused;
  }
  if (!save_side(out, img.databufin, img.rarray1, img.rarray2, img.rarray3, io)) return kTrouble;
  // A read that fails the check is kept, and counts as check counts it.
  const std::vector<std::string> findings = check_findings(img);
  for (const std::string& f : findings) io.err << "note: " << f << "\n";
  return findings.empty() ? kDone : kRefused;
}

int write_command(Link& link, const std::string& in, bool force, Streams io) {
  Images img;
  if (!load_read_side(in, img, io)) return kTrouble;
  if (refused_by_check(img, in, force, "writes it as it stands", io)) return kRefused;
  write_as_read(img);
  if (!powered(link, io)) return kRefused;
  return write_pager(link, img, io) ? kDone : kRefused;
}

}  // namespace k55
