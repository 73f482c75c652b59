// k55tool's commands over the pager link: a read as F2 makes it, a write
// with its verification as F1 makes them, and a read compared with a file;
// each tells its progress and verdict on io.err and what it came to in a
// report.
#pragma once

#include <string>
#include <vector>

#include "app/transfer_outcome.h"
#include "link/link.h"
#include "model/images.h"
#include "tool/tool.h"

namespace k55 {

// What a transfer came to, for the history and for --json: the outcome, and
// what check finds in the file read or refused. A write refused by the check
// has the verdict "refused"; a file that could not be loaded, none.
struct TransferReport : TransferOutcome {
  std::vector<std::string> findings{};
};

// A read as F2 makes it; the image and arrays go to `out` and to a backup in
// `backups`.
int read_command(Link& link, const std::string& out, const std::string& backups, Streams io,
                 TransferReport* report = nullptr);
// A write and its verification as F1 makes them, of the file's bytes as they
// stand. `force` writes a file that fails the check.
int write_command(Link& link, const std::string& in, bool force, Streams io,
                  TransferReport* report = nullptr);
// The pager read and compared with the file, as a write's verification
// compares; nothing is written. 0 when they are the same.
int verify_command(Link& link, const std::string& file, Streams io,
                   TransferReport* report = nullptr);

// False, with "No power supply error!", when the pager has no power.
bool powered(Link& link, Streams io);
// A read of the whole pager into the read side, told on io.err and checked
// for an answer: what shows that nobody answered, or empty when the read
// looks sound.
std::string checked_read(Link& link, Images& img, Streams io);
// Writes the write side and reads it back as F1 does: what came of it,
// "verified" or "failed". How many bytes and cells differ and the first
// difference are told on io.err.
TransferOutcome write_pager(Link& link, Images& img, Streams io);

}  // namespace k55
