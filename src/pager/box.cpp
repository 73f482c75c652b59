#include "pager/box.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "pager/virtual_pager.h"

namespace k55::pager {

namespace {

// The file of pager `number` of a box, with the ending `ext`.
std::string box_file(const std::string& box, int number, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d%s", number, ext);
  return box + name;
}

// The faults of a box's pager for this connection only, added to `names`;
// the file is taken away once read. False, with a message, when it cannot
// be read or removed.
bool take_pager_faults(const std::string& path, std::string& names, std::string* error) {
  std::ifstream in(path);
  if (!in) return true;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (std::remove(path.c_str()) != 0) {
    *error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string fault_error;
  if (!Faults::parse(text, &fault_error)) {
    *error = path + ": " + fault_error;
    return false;
  }
  if (!text.empty()) names += (names.empty() ? "" : ",") + text;
  return true;
}

}  // namespace

std::optional<BoxPager> PagerBox::take(int number, std::string* error) const {
  BoxPager p{number, box_file(folder_, number, ".bin"), faults_};
  if (!take_pager_faults(box_file(folder_, number, ".faults"), p.faults, error)) {
    return std::nullopt;
  }
  return p;
}

}  // namespace k55::pager
