/*
 * Builds a LinkSetup from environment variables: K55EEDI_PORT selects the virtual pager or a real
 * device, then the clock, port and optional trace are made in that order, as later parts use
 * earlier ones. link() hands out references into the setup, which must outlive them. The open
 * helpers report failure by false and a text in *error, which open_link turns into nullptr.
 */
#include "link/link_setup.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "link/gpio_port.h"
#include "link/ppdev_port.h"
#include "link/real_clock.h"

namespace k55 {

namespace {

// An unset variable and one set to nothing look the same to callers.
std::string value_of(const Environment& env, const char* name) {
  const char* value = env(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool open_trace(LinkSetup& setup, const std::string& path, Port& port, std::string* error) {
  try {
    // Read from the port itself, so the trace starts at the levels the lines have now; a PortError
    // from these reads becomes *error.
    const LineLevels initial =
        levels_from_registers(port.read_data(), port.read_status(), port.read_control());
    setup.trace = VcdTrace::open(path, initial, error);
  } catch (const PortError& e) {
    *error = e.what();
    return false;
  }
  if (!setup.trace) return false;
  setup.description += ", trace " + path;
  return true;
}

bool open_virtual(LinkSetup& setup, const Environment& env, bool real_time, std::string* error) {
  std::string path = value_of(env, "K55EEDI_PAGER");
  if (path.empty()) path = default_pager_file(env);
  std::string fault_error;
  // Parsed before the pager is opened, so a bad fault list leaves the memory file alone.
  const std::optional<pager::Faults> faults =
      pager::Faults::parse(value_of(env, "K55EEDI_PAGER_FAULT"), &fault_error);
  if (!faults) {
    *error = "K55EEDI_PAGER_FAULT: " + fault_error;
    return false;
  }
  if (real_time) {
    setup.clock = std::make_unique<RealClock>();
  } else {
    setup.clock = std::make_unique<VirtualClock>();
  }
  // The pager gets the same clock that link() hands to the line operations, so both go by one
  // time.
  setup.pager_file = pager::FilePager::open(*setup.clock, path, *faults, error);
  if (!setup.pager_file) return false;
  setup.description = "virtual pager, memory " + path;
  if (real_time) setup.description += ", real time";
  const std::string fault_names = value_of(env, "K55EEDI_PAGER_FAULT");
  if (!fault_names.empty()) setup.description += ", faults " + fault_names;
  const std::string trace = value_of(env, "K55EEDI_TRACE");
  if (trace.empty()) return true;
  if (!open_trace(setup, trace, *setup.pager(), error)) return false;
  // The pager reports to the trace directly, so link() still returns the pager itself.
  setup.pager()->set_observer(setup.trace.get());
  return true;
}

// A GPIO chip by its name, as the kernel names its devices.
bool is_gpio_chip(const std::string& path) {
  // Compares the eight characters after the last slash: in /dev/gpiochip0 they start at index 5,
  // and the number behind them is ignored. Without a slash the comparison starts at index 0.
  const size_t slash = path.rfind('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, 8, "gpiochip") == 0;
}

bool open_device(LinkSetup& setup, const Environment& env, const std::string& path,
                 std::string* error) {
  if (!is_gpio_chip(path)) {
    setup.device = PpdevPort::open(path, error);
    setup.description = path;
    return setup.device != nullptr;
  }
  const char* given = env("K55EEDI_GPIO");
  const std::optional<GpioWiring> wiring = gpio_wiring_from(given, error);
  if (!wiring) return false;
  setup.device = GpioPort::open(path, *wiring, error);
  const bool own = given != nullptr && *given != '\0';
  setup.description = path + (own ? ", wiring K55EEDI_GPIO" : ", default wiring");
  return setup.device != nullptr;
}

bool open_real(LinkSetup& setup, const Environment& env, const std::string& path,
               std::string* error) {
  // A device runs on the real clock even when K55EEDI_CLOCK is unset.
  setup.clock = std::make_unique<RealClock>();
  if (!open_device(setup, env, path, error)) return false;
  const std::string trace = value_of(env, "K55EEDI_TRACE");
  if (trace.empty()) return true;
  if (!open_trace(setup, trace, *setup.device, error)) return false;
  try {
    setup.traced = std::make_unique<TracePort>(*setup.device, *setup.clock, *setup.trace);
  } catch (const PortError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

}  // namespace

// A destructor has no *error to fill, so a failed save of the pager's memory goes to stderr.
LinkSetup::~LinkSetup() {
  if (pager_file && !pager_file->save_error().empty()) {
    std::fprintf(stderr, "k55eedi: %s\n", pager_file->save_error().c_str());
  }
}

// The last match wins: the trace wrapper over the device, the device over the virtual pager. meter
// and stop stay null for the caller to set.
Link LinkSetup::link() {
  Port* port = pager();
  if (device) port = device.get();
  if (traced) port = traced.get();
  return Link{*port, *clock};
}

std::string default_pager_file(const Environment& env) {
  return pager::default_memory_path(env("XDG_STATE_HOME"), env("HOME"));
}

std::unique_ptr<LinkSetup> open_link(const Environment& env, std::string* error) {
  const std::string clock = value_of(env, "K55EEDI_CLOCK");
  if (!clock.empty() && clock != "real") {
    *error = "K55EEDI_CLOCK=" + clock + ": unknown clock (use real, or leave it unset)";
    return nullptr;
  }
  const std::string port = value_of(env, "K55EEDI_PORT");
  auto setup = std::make_unique<LinkSetup>();
  bool ok = false;
  // A device is recognised by a slash in its path, so a bare parport0 is refused.
  if (port.empty() || port == "sim") {
    ok = open_virtual(*setup, env, clock == "real", error);
  } else if (port.find('/') != std::string::npos) {
    ok = open_real(*setup, env, port, error);
  } else {
    *error = "K55EEDI_PORT=" + port +
             ": not a port (use sim, or a device path such as /dev/parport0 or /dev/gpiochip0)";
  }
  // Returning here destroys the half-built setup and the parts it already owns.
  if (!ok) return nullptr;
  return setup;
}

std::unique_ptr<LinkSetup> open_link(std::string* error) {
  return open_link([](const char* name) { return std::getenv(name); }, error);
}

}  // namespace k55
