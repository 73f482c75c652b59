// What the programme shows instead of its screen on a terminal too small
// for it: the size it needs, the size it sees, how to go on or quit, and,
// one or more rows short, how the common terminals give it the 25th row.
#pragma once

#include <string>

namespace k55 {

// The notice for a terminal of `cols` x `rows`; `quit_asked` once Esc (or
// Ctrl+C) was pressed on it.
std::string size_notice(int cols, int rows, bool quit_asked);

}  // namespace k55
