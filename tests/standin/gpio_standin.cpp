// gpio-standin [--device /dev/gpiochipN] [--hold LINE] [--chip LABEL] [--pulls yes|no]
//     -- PROGRAM ARGS...
//
// Runs PROGRAM with a stand-in for the kernel's GPIO character device in
// place: its open, ioctl and close on the chip and on its line requests reach
// a chip model whose lines are wired to the virtual pager as K55EEDI_GPIO
// (or the default wiring) says (see runner.h). --hold LINE: another
// programme holds that line. --chip: the chip's model by its label
// (pinctrl-bcm2835, the default, and pinctrl-rp1 make freed lines inputs;
// other-chip keeps their levels). --pulls no: a cable without its pull
// resistors.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>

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

// The chip's model, the cable's pulls; false, with *error, for a value that fits neither.
bool chip_options(const Options& options, const ChipModel** model, bool* pulls,
                  std::string* error) {
  *model = &kChipModels[0];
  *pulls = true;
  if (const auto it = options.find("--chip"); it != options.end()) {
    const auto found = std::find_if(std::begin(kChipModels), std::end(kChipModels),
                                    [&it](const ChipModel& m) { return it->second == m.label; });
    if (found == std::end(kChipModels)) {
      std::string labels;
      for (const ChipModel& m : kChipModels)
        labels += std::string(labels.empty() ? "" : ", ") + m.label;
      *error = "--chip " + it->second + ": no such chip model (" + labels + ")";
      return false;
    }
    *model = found;
  }
  if (const auto it = options.find("--pulls"); it != options.end()) {
    if (it->second != "yes" && it->second != "no") {
      *error = "--pulls " + it->second + ": yes or no";
      return false;
    }
    *pulls = it->second == "yes";
  }
  return true;
}

std::unique_ptr<DeviceModel> make(CableSide& cable, const Options& options, std::string* error) {
  const ChipModel* model = nullptr;
  bool pulls = true;
  if (!chip_options(options, &model, &pulls, error)) return nullptr;
  auto chip = std::make_unique<GpioModel>(cable, wiring(), *model, pulls);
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
  const StandinKind kind{
      "gpio-standin",   "/dev/gpiochip0",
      "/dev/gpiochipN", "gpio",
      "requested",      {{"--hold", "LINE"}, {"--chip", "LABEL"}, {"--pulls", "yes|no"}},
      K55_GPIO_SHIM,    make};
  return run_standin(kind, argc, argv);
}
