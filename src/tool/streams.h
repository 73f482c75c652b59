// Where a command of k55tool reads and writes.
#pragma once

#include <iostream>
#include <istream>
#include <ostream>

namespace k55 {

// A file named "-" is `in` or `out`.
struct Streams {
  std::ostream& out;  // results
  std::ostream& err;  // progress, refusals and errors
  std::istream& in = std::cin;
};

}  // namespace k55
