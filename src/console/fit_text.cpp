#include "console/fit_text.h"

#include <algorithm>

namespace k55 {

namespace {

constexpr const char* kGap = "...";
constexpr size_t kGapSize = 3;
// The end's room when the first sentence is too long to keep whole.
constexpr size_t kTailRoom = 20;

// `word` with its first folder given way to "...": "/home/op/a.bin" becomes
// ".../op/a.bin", then ".../a.bin"; the word itself when that is no shorter.
std::string drop_folder(const std::string& word) {
  if (word.find('/') == std::string::npos) return word;
  const size_t next = word.find('/', word.rfind(kGap, 0) == 0 ? kGapSize + 1 : 1);
  if (next == std::string::npos) return word;
  const std::string shorter = kGap + word.substr(next);
  return shorter.size() < word.size() ? shorter : word;
}

// The longest word with a folder in it loses its leading folder, one at a
// time, until the text fits or no path has a folder left to lose.
std::string shorten_paths(std::string text, size_t width) {
  while (text.size() > width) {
    size_t best = std::string::npos;
    size_t best_len = 0;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find(' ', at), text.size());
      const std::string word = text.substr(at, end - at);
      if (word.size() > best_len && drop_folder(word) != word) {
        best = at;
        best_len = word.size();
      }
      at = end + 1;
    }
    if (best == std::string::npos) break;
    text.replace(best, best_len, drop_folder(text.substr(best, best_len)));
  }
  return text;
}

}  // namespace

std::string fit_status(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  const std::string shorter = shorten_paths(text, width);
  if (shorter.size() <= width) return shorter;
  if (width <= kGapSize) return shorter.substr(0, width);
  // The first sentence says what happened: whole when the end still has its
  // room after it, else as much of its start as leaves the end that room.
  size_t head = shorter.find(". ");
  head = head == std::string::npos ? shorter.size() : head + 1;
  const size_t tail_room = std::min(kTailRoom, (width - kGapSize) / 3);
  if (head + kGapSize + tail_room > width) head = width - kGapSize - tail_room;
  const size_t tail = width - head - kGapSize;
  return shorter.substr(0, head) + kGap + shorter.substr(shorter.size() - tail);
}

}  // namespace k55
