#include "standin/cable_side.h"

#include "link/cable.h"

namespace k55::standin {

namespace {

constexpr int kSdaInPin = 10;

// The line the PC drives on `pin`, or nullptr.
const LineDef* driven_line(int pin) {
  for (const LineDef& def : kCable) {
    if (def.pin == pin && def.reg != Reg::status) return &def;
  }
  return nullptr;
}

}  // namespace

PagerCable::PagerCable(pager::VirtualPager& pager)
    : pager_(&pager), data_(pager.read_data()), control_(pager.read_control()) {}

void PagerCable::attach(pager::VirtualPager& pager) {
  pager_ = &pager;
  if (!plugged_) return;
  pager_->write_data(data_);
  pager_->write_control(control_);
}

// The virtual pager takes its inputs as port registers laid out by the cable
// table; that layout is the pager's own wiring, not the PC's.
void PagerCable::drive(int pin, bool level) {
  const LineDef* def = driven_line(pin);
  if (def == nullptr) return;
  uint8_t& reg = def->reg == Reg::data ? data_ : control_;
  const uint8_t value =
      level ? static_cast<uint8_t>(reg | def->mask) : static_cast<uint8_t>(reg & ~def->mask);
  if (value == reg) return;
  reg = value;
  if (!plugged_) return;
  if (def->reg == Reg::data) {
    pager_->write_data(value);
  } else {
    pager_->write_control(value);
  }
}

bool PagerCable::level(int pin) {
  if (!plugged_) return true;
  const uint8_t status = pager_->read_status();
  if (pin == kSdaInPin) return (status & cable_line(Line::sda).in_mask) != 0;
  if (pin == cable_line(Line::power).pin) return (status & cable_line(Line::power).mask) != 0;
  // The virtual pager presents pin 11 as a PC's port does: inverted.
  if (pin == cable_line(Line::read_data).pin)
    return (status & cable_line(Line::read_data).mask) == 0;
  return true;
}

}  // namespace k55::standin
