// Modes show as their numbers in test messages.
#pragma once

#include <ostream>

#include "model/mode.h"

namespace k55 {

inline std::ostream& operator<<(std::ostream& os, Mode m) {
  return os << static_cast<int>(m);
}

}  // namespace k55
