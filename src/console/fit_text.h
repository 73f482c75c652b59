// A line of text fitted to the terminal's width.
#pragma once

#include <cstddef>
#include <string>

namespace k55 {

// The text as it fits in `width` columns: a path loses its leading folders
// first, then the middle of the text gives way to "...", so that the start
// (what happened) and the end (the faults, the first difference) stay.
std::string fit_status(const std::string& text, size_t width);

}  // namespace k55
