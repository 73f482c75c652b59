// The far end of the cable for the models' tests: remembers what the PC
// drove, answers the levels a test sets (an unset pin floats high).
#pragma once

#include <map>

#include "standin/cable_side.h"

namespace k55::standin {

struct Wires : CableSide {
  std::map<int, bool> driven;
  std::map<int, bool> inputs;
  void drive(int pin, bool level) override { driven[pin] = level; }
  bool level(int pin) override { return inputs.count(pin) ? inputs[pin] : true; }
};

}  // namespace k55::standin
