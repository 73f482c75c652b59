#include "link/emergency.h"

#include "link/gpio_port.h"
#include "link/ppdev_port.h"

namespace k55 {

// The FT232H is not among them: libusb may not be called from a signal
// handler. Its lines are at rest outside transfers, each of which ends with
// a flush, and a transfer that a signal ends rests them from the main loop.
void link_emergency_rest() {
  ppdev_emergency_rest();
  gpio_emergency_rest();
}

}  // namespace k55
