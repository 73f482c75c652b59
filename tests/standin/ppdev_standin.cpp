// ppdev-standin [--device /dev/parportN] [--control SOCKET] [--driver NAME]
//               [--busy NAME] [--no-pager] -- PROGRAM ARGS...
//
// Runs PROGRAM with a stand-in for the kernel's ppdev driver in place: its
// open, flock, ioctl and close on the device reach a port model with the
// virtual pager on the far side of the cable (see runner.h). --driver NAME:
// another driver, such as lp, is registered with the port. --busy NAME:
// another driver holds the port throughout, as lp does while it prints.
// --no-pager: nothing on the cable; every status pin floats high.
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
      {{"--driver", "NAME"}, {"--busy", "NAME"}},
      K55_PPDEV_SHIM,
      [](CableSide& cable, const Options& options, std::string*) -> std::unique_ptr<DeviceModel> {
        auto port = std::make_unique<PpdevModel>(cable);
        if (options.count("--driver") != 0) port->register_driver();
        if (const auto busy = options.find("--busy"); busy != options.end())
          port->hold_by_driver(busy->second);
        return port;
      }};
  return run_standin(kind, argc, argv);
}
