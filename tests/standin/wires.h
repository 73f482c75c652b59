// The far end of the cable for the models' tests: remembers what the PC
// drove, and in what order, answers the levels a test sets (an unset pin
// floats high) and leaves the pins a test names floating.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "standin/cable_side.h"

namespace k55::standin {

struct Wires : CableSide {
  std::map<int, bool> driven;
  std::vector<std::pair<int, bool>> changes;  // pin and level, oldest first
  std::map<int, bool> inputs;
  std::set<int> open;
  void drive(int pin, bool level) override {
    driven[pin] = level;
    changes.emplace_back(pin, level);
  }
  bool level(int pin) override { return inputs.count(pin) ? inputs[pin] : true; }
  bool floats(int pin) override { return open.count(pin) != 0; }
};

}  // namespace k55::standin
