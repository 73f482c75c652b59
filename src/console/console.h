// The console seam: the screen model plus a keyboard of BIOS key words
// (scan code in the high byte, character in the low byte).
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace k55 {

class Console {
 public:
  virtual ~Console() = default;
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  // Shows the screen as it stands, then blocks until a key is pressed.
  virtual uint16_t read_key() = 0;
  // True while a key word is waiting to be read; never waits.
  virtual bool key_waiting() = 0;
  // Makes the screen visible without waiting for a key (during transfers).
  virtual void present() {}

 private:
  Screen screen_;
};

}  // namespace k55
