// Outside input (a file's bytes, an argument, a name) as a message quotes it:
// every byte a terminal would act on or not show is written as \xHH, so
// that no control sequence reaches the terminal and an invisible mark (a
// byte-order mark) can be seen; a long text is shortened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace k55 {

inline constexpr std::size_t kShownMax = 60;
// A file's name is shown whole up to the longest the system takes.
inline constexpr std::size_t kShownNameMax = 4096;

// `text` with control bytes, DEL, C1 controls, bytes that are no UTF-8 and
// the invisible format marks (U+200B to U+200F, U+202A to U+202E, U+2060
// to U+2069, U+FEFF) written as \xHH and a backslash as \\. Past `max`
// characters of the result it ends in "... (N bytes)", N the whole input's
// length. Valid printable UTF-8 stays as it is.
std::string shown(std::string_view text, std::size_t max = kShownMax);

}  // namespace k55
