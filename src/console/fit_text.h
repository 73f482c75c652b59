// A line of text fitted to the terminal's width.
#pragma once

#include <cstddef>
#include <string>

namespace k55 {

// The text as it fits in `width` columns: its paths lose their leading
// folders first, longest first, then the middle of the text gives way to
// "...", so that the start (what happened) and the end (the faults, the
// first difference) stay; a first sentence too long to keep whole keeps its
// start.
std::string fit_status(const std::string& text, size_t width);

}  // namespace k55
