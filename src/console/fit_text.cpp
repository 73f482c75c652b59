#include "console/fit_text.h"

namespace k55 {

namespace {

// The longest word with a folder in it, its leading folders replaced by
// "..." one by one until the text fits or only the file's name is left.
std::string shorten_path(std::string text, size_t width) {
  size_t best = std::string::npos;
  size_t best_len = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (word.find('/') != std::string::npos && word.size() > best_len) {
      best = at;
      best_len = word.size();
    }
    at = end + 1;
  }
  if (best == std::string::npos) return text;
  const std::string path = text.substr(best, best_len);
  const std::string head = text.substr(0, best);
  const std::string tail = text.substr(best + best_len);
  std::string shown = path;
  size_t start = 0;
  while (head.size() + shown.size() + tail.size() > width) {
    start = path.find('/', start + 1);
    if (start == std::string::npos) break;
    shown = "..." + path.substr(start);
  }
  return head + shown + tail;
}

}  // namespace

std::string fit_status(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  std::string shorter = shorten_path(text, width);
  if (shorter.size() <= width) return shorter;
  const std::string gap = "...";
  if (width <= gap.size()) return shorter.substr(shorter.size() - width);
  // The first sentence says what happened; the rest of the room goes to the end.
  size_t head = shorter.find(". ");
  head = head == std::string::npos ? 0 : head + 1;
  if (head + gap.size() + 20 > width) head = 0;
  const size_t tail = width - head - gap.size();
  return shorter.substr(0, head) + gap + shorter.substr(shorter.size() - tail);
}

}  // namespace k55
