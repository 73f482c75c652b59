// The two ways the programmes write a time: in a line of a file (the
// history, a journal), and in the name of a file (a backup, a run's journal).
#pragma once

#include <ctime>
#include <string>

namespace k55 {

// UTC to the second, as a line records it: 2026-12-26T05:57:53Z.
std::string utc_text(std::time_t when);
// Local time to the second, as a file's name starts: 20261226-065753.
std::string name_stamp(std::time_t when);

}  // namespace k55
