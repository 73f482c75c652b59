// Backups of what is read from a pager: each image and its arrays kept in a
// file of their own, in the configuration-file layout (image, then arrays 1
// to 3 of the read side), named by the date and time of the read and the first active pager number.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "model/images.h"

namespace k55 {

// The backups folder beside the virtual pager's default memory:
// $XDG_STATE_HOME/k55eedi/backups, else ~/.local/state/k55eedi/backups.
std::string backup_dir();
// The backups folder beside a pager memory file at `memory_path`.
std::string backup_dir(const std::string& memory_path);

// Writes databufin and rarray1 to rarray3 as a new file in `dir` (created
// with its parents), named YYYYMMDD-HHMMSS-PN.bin by the local time `when`
// and the first active pager number the arrays hold (YYYYMMDD-HHMMSS.bin
// when none is active), with -2, -3 ... when that name is taken. The file appears whole or not at
// all, and no existing file is replaced. Returns its path, or nullopt and a message; a failure
// leaves nothing behind.
std::optional<std::string> write_backup(const Images& img, const std::string& dir, std::time_t when,
                                        std::string* error);
// The same in backup_dir(), named by the present time.
std::optional<std::string> write_backup(const Images& img, std::string* error);

// A recovery file of edits that could not be saved: databufout and warray1
// to warray3, what a save writes, as a new configuration file in `dir`
// named unsaved-YYYYMMDD-HHMMSS.cfg, in the manner of write_backup.
std::optional<std::string> write_unsaved(const Images& img, const std::string& dir,
                                         std::time_t when, std::string* error);
// The same in the state folder, named by the present time.
std::optional<std::string> write_unsaved(const Images& img, std::string* error);
// The recovery file called `name` alone (unsaved-YYYYMMDD-HHMMSS.cfg, in
// any letter case, as F4 takes it in capitals) in `dir`, else in the state
// folder: its path, or empty when `name` has a folder, is no recovery
// file's or is not there.
std::string unsaved_file(const std::string& name, const std::string& dir);
std::string unsaved_file(const std::string& name);

}  // namespace k55
