/*
 * Maps DB-25 pin numbers to the virtual pager's lines and keeps in driven_ the last level the PC
 * put on each, so drive forwards only changes and attach can bring a new pager up to date in one
 * call.
 */
#include "standin/cable_side.h"

#include <vector>

#include "link/cable.h"

namespace k55::standin {

namespace {

// The line the PC drives on `pin`, or nullptr.
const LineDef* driven_line(int pin) {
  for (const LineDef& def : kLines) {
    if (def.pin == pin && def.driven) return &def;
  }
  return nullptr;
}

}  // namespace

// A virtual pager starts with every line the PC drives low.
PagerCable::PagerCable(pager::VirtualPager& pager) : pager_(&pager), driven_{} {}

void PagerCable::attach(pager::VirtualPager& pager) {
  pager_ = &pager;
  if (!plugged_) return;
  std::vector<LineLevel> levels;
  for (const LineDef& def : kLines) {
    if (def.driven) levels.push_back({def.line, driven_[static_cast<int>(def.line)]});
  }
  pager_->set_lines(levels);
}

void PagerCable::drive(int pin, bool level) {
  const LineDef* def = driven_line(pin);
  if (def == nullptr) return;
  bool& driven = driven_[static_cast<int>(def->line)];
  if (driven == level) return;
  // Stored before the plugged_ check, so driven_ keeps following the PC while nothing is
  // forwarded.
  driven = level;
  if (!plugged_) return;
  pager_->set(def->line, level);
}

bool PagerCable::level(int pin) {
  if (!plugged_) return true;
  // This pin has no LineDef lookup: it reads back the shared sda line.
  if (pin == kSdaInPin) return pager_->get(Line::sda);
  for (const Line line : {Line::power, Line::read_data}) {
    if (pin == line_def(line).pin) return pager_->get(line);
  }
  return true;
}

}  // namespace k55::standin
