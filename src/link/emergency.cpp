#include "link/emergency.h"

#include "link/gpio_port.h"
#include "link/ppdev_port.h"

namespace k55 {

void link_emergency_rest() {
  ppdev_emergency_rest();
  gpio_emergency_rest();
}

}  // namespace k55
