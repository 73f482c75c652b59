// A box of virtual pagers (K55EEDI_PAGER=DIR/): one memory file each,
// DIR/0001.bin first, put on the cable one after the other as an operator
// swaps them, with the faults they all share. DIR/0001.faults, when present,
// adds faults to pager 1 for its next connection only and is then removed,
// as a pager once badly seated.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace k55::pager {

// What a connection of one pager of the box opens.
struct BoxPager {
  int number;
  std::string memory_file;
  std::string faults;  // the box's and the pager's own, comma-separated
};

class PagerBox {
 public:
  // No box: the virtual pager is one memory file.
  PagerBox() = default;
  // `folder` ends in '/'.
  PagerBox(std::string folder, std::string faults)
      : folder_(std::move(folder)), faults_(std::move(faults)) {}
  bool empty() const { return folder_.empty(); }
  // Pager `number` for its next connection, its own faults file taken
  // away once read; nullopt, with a message, when that file cannot be read
  // or removed or names a fault that does not exist.
  std::optional<BoxPager> take(int number, std::string* error) const;

 private:
  std::string folder_;
  std::string faults_;
};

}  // namespace k55::pager
