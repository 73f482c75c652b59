// The pager's end of the cable, by DB-25 pin: what a kernel stand-in puts on
// the wires and reads back from them. Only pin levels cross here, never
// register values, so the stand-in's own view of the PC's port decides which
// register bit reaches which pin.
#pragma once

#include "pager/virtual_pager.h"

namespace k55::standin {

class CableSide {
 public:
  virtual ~CableSide() = default;
  // A pin the PC drives; a pin no pager line is wired to is ignored.
  virtual void drive(int pin, bool level) = 0;
  // The level on a pin the PC reads; an unwired pin floats high.
  virtual bool level(int pin) = 0;
  // Whether nothing on the far side drives a pin the PC reads (no pager on
  // the cable): the PC's own pull decides what it reads.
  virtual bool floats(int) { return false; }
};

// The virtual pager wired to the cable's pins.
class PagerCable : public CableSide {
 public:
  explicit PagerCable(pager::VirtualPager& pager);
  // Another pager in this one's place, seeing the levels the PC drives now.
  void attach(pager::VirtualPager& pager);
  void drive(int pin, bool level) override;
  bool level(int pin) override;
  bool floats(int) override { return !plugged_; }
  // No pager on the cable any more: what the PC drives reaches nothing, and
  // every pin it reads is left to the port's own pull-up.
  void unplug() { plugged_ = false; }

 private:
  pager::VirtualPager* pager_;
  bool plugged_ = true;
  LineLevels driven_;  // as the PC drives them
};

}  // namespace k55::standin
