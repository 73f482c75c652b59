/*
 * Tells a USB printer cable from a parallel port by the type and major number of its device node,
 * looks for such a node in a folder beside a given path, and words the refusal.
 */
#include "link/usb_printer.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <set>

namespace k55 {

namespace {

constexpr unsigned kUsblpMajor = 180;

}  // namespace

// stat follows links, so a link to the device counts as the device; a path that cannot be examined
// gives false.
bool is_usb_printer(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kUsblpMajor;
}

std::string usb_printer_beside(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path() / "usb";
  std::set<std::string> found;  // by name, so that lp0 comes before lp1
  std::error_code error;
  // With the error code given, a missing folder makes an empty range instead of throwing, and the
  // result is then empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string node = entry.path().string();
    if (entry.path().filename().string().rfind("lp", 0) == 0 && is_usb_printer(node))
      found.insert(node);
  }
  return found.empty() ? std::string() : *found.begin();
}

std::string usb_printer_message(const std::string& node) {
  return node +
         " is a USB printer cable (usblp): it passes whole print jobs and cannot move single "
         "lines, so it cannot carry the pager; use the GPIO header (K55EEDI_PORT=/dev/gpiochipN) "
         "or the FT232H USB board (K55EEDI_PORT=ftdi)";
}

}  // namespace k55
