// gpio-standin [--device /dev/gpiochipN] [--hold LINE] -- PROGRAM ARGS...
//
// Runs PROGRAM with a stand-in for the kernel's GPIO character device in
// place: its open, ioctl and close on the chip and on its line requests reach
// a chip model whose lines are wired to the virtual pager as K55EEDI_GPIO
// (or the default wiring) says (see runner.h). --hold LINE: another
// programme holds that line.
#include <charconv>
#include <cstdlib>

#include "link/gpio_wiring.h"
#include "standin/gpio_model.h"
#include "standin/runner.h"

namespace {

using namespace k55;
using namespace k55::standin;

// The wiring PROGRAM will use. One it will refuse wires the pager as the
// default does, so that the refusal itself can be seen through the stand-in.
GpioWiring wiring() {
  std::string error;
  if (auto given = gpio_wiring_from(std::getenv("K55EEDI_GPIO"), &error)) return *given;
  return *gpio_wiring_from(nullptr, &error);
}

std::unique_ptr<DeviceModel> make(CableSide& cable, const Options& options, std::string* error) {
  auto chip = std::make_unique<GpioModel>(cable, wiring());
  if (const auto it = options.find("--hold"); it != options.end()) {
    uint32_t line = 0;
    const std::string& text = it->second;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), line);
    if (ec != std::errc() || end != text.data() + text.size() || line >= GpioModel::kLines) {
      *error = "--hold " + text + ": not a line of the chip (0 to " +
               std::to_string(GpioModel::kLines - 1) + ")";
      return nullptr;
    }
    chip->hold(line, "another-programme");
  }
  return chip;
}

}  // namespace

int main(int argc, char** argv) {
  const StandinKind kind{"gpio-standin", "/dev/gpiochip0", "/dev/gpiochipN", "gpio", "requested",
                         "--hold",       "LINE",           K55_GPIO_SHIM,    make};
  return run_standin(kind, argc, argv);
}
