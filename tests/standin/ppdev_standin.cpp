// ppdev-standin [--device /dev/parportN] -- PROGRAM ARGS...
//
// Runs PROGRAM with a stand-in for the kernel's ppdev driver in place: its
// open, flock, ioctl and close on the device reach a port model with the
// virtual pager on the far side of the cable (see runner.h).
#include "standin/ppdev_model.h"
#include "standin/runner.h"

int main(int argc, char** argv) {
  using namespace k55::standin;
  const StandinKind kind{
      "ppdev-standin",
      "/dev/parport0",
      "/dev/parportN",
      "ppdev",
      "claimed",
      "",
      "",
      K55_PPDEV_SHIM,
      [](CableSide& cable, const Options&, std::string*) -> std::unique_ptr<DeviceModel> {
        return std::make_unique<PpdevModel>(cable);
      }};
  return run_standin(kind, argc, argv);
}
