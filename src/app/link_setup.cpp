#include "app/link_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "files/state_path.h"
#include "link/gpio_port.h"
#include "link/ppdev_port.h"
#include "link/real_clock.h"

namespace k55 {

namespace {

std::string value_of(const Environment& env, const char* name) {
  const char* value = env(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool open_trace(LinkSetup& setup, const std::string& path, Port& port, std::string* error) {
  try {
    const LineLevels initial =
        levels_from_registers(port.read_data(), port.read_status(), port.read_control());
    setup.trace = VcdTrace::open(path, initial, error);
  } catch (const PortError& e) {
    *error = e.what();
    return false;
  }
  return setup.trace != nullptr;
}

// The file of pager `number` of a box, with the ending `ext`.
std::string box_file(const std::string& box, int number, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d%s", number, ext);
  return box + name;
}

// The faults of a box's pager for this connection only; the file is taken
// away once read. False, with a message, when it cannot be read or removed.
bool take_pager_faults(const std::string& path, std::string& names, std::string* error) {
  std::ifstream in(path);
  if (!in) return true;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (std::remove(path.c_str()) != 0) {
    *error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string fault_error;
  if (!pager::Faults::parse(text, &fault_error)) {
    *error = path + ": " + fault_error;
    return false;
  }
  if (!text.empty()) names += (names.empty() ? "" : ",") + text;
  return true;
}

// Connects the virtual pager on the memory file `path`, the trace (if any)
// following it.
bool connect_virtual(LinkSetup& setup, const std::string& path, const std::string& fault_names,
                     std::string* error, bool* in_use = nullptr) {
  std::string fault_error;
  const std::optional<pager::Faults> faults = pager::Faults::parse(fault_names, &fault_error);
  if (!faults) {
    *error = "K55EEDI_PAGER_FAULT: " + fault_error;
    return false;
  }
  setup.pager_file.reset();
  setup.pager_file = pager::FilePager::open(*setup.clock, path, *faults, error, in_use);
  if (!setup.pager_file) return false;
  setup.description = "virtual pager, memory " + path;
  if (setup.real_time) setup.description += ", real time";
  if (!fault_names.empty()) setup.description += ", faults " + fault_names;
  if (!setup.trace_path.empty()) setup.description += ", trace " + setup.trace_path;
  if (setup.trace) setup.pager()->set_observer(setup.trace.get());
  return true;
}

// Pager `number` of the box on the cable; `swapped` when the operator puts it
// there in place of the one before.
bool connect_box_pager(LinkSetup& setup, int number, bool swapped, std::string* error,
                       bool* in_use = nullptr) {
  std::string names = setup.box_faults;
  if (!take_pager_faults(box_file(setup.box, number, ".faults"), names, error)) return false;
  if (!connect_virtual(setup, box_file(setup.box, number, ".bin"), names, error, in_use)) {
    return false;
  }
  if (swapped) setup.pager()->swap_in();
  setup.box_pager = number;
  return true;
}

bool open_virtual(LinkSetup& setup, const Environment& env, bool real_time, std::string* error,
                  bool* in_use) {
  std::string path = value_of(env, "K55EEDI_PAGER");
  if (path.empty()) path = default_pager_file(env);
  if (real_time) {
    setup.clock = std::make_unique<RealClock>();
  } else {
    setup.clock = std::make_unique<VirtualClock>();
  }
  setup.real_time = real_time;
  setup.box_faults = value_of(env, "K55EEDI_PAGER_FAULT");
  const std::string trace = value_of(env, "K55EEDI_TRACE");
  setup.trace_path = trace;
  if (path.back() == '/') {
    setup.box = path;
    if (!connect_box_pager(setup, 1, false, error, in_use)) return false;
  } else if (!connect_virtual(setup, path, setup.box_faults, error, in_use)) {
    return false;
  }
  if (trace.empty()) return true;
  if (!open_trace(setup, trace, *setup.pager(), error)) return false;
  setup.pager()->set_observer(setup.trace.get());
  return true;
}

bool open_device(LinkSetup& setup, const Environment& env, const std::string& port,
                 const std::string& programme, std::string* error, bool* in_use) {
  if (!names_gpio_chip(port)) {
    std::unique_ptr<PpdevPort> ppdev = PpdevPort::open(port, error, in_use);
    if (!ppdev) return false;
    setup.description = port + (ppdev->shared() ? " shared with lp" : "");
    setup.device = std::move(ppdev);
    return true;
  }
  const char* given = env("K55EEDI_GPIO");
  const std::optional<GpioWiring> wiring = gpio_wiring_from(given, error);
  if (!wiring) return false;
  const std::string path = gpio_chip_path(port, error);
  if (path.empty()) return false;
  std::unique_ptr<GpioPort> gpio = GpioPort::open(path, *wiring, programme, error, in_use);
  if (!gpio) return false;
  const bool own = given != nullptr && *given != '\0';
  setup.description = gpio->chip().text() + (own ? ", wiring K55EEDI_GPIO" : ", default wiring");
  if (on_default_lines(*wiring)) setup.warning = gpio_chip_warning(gpio->chip());
  setup.sda_drive = drive_name(wiring->sda_drive);
  setup.device = std::move(gpio);
  return true;
}

bool open_real(LinkSetup& setup, const Environment& env, const std::string& port,
               const std::string& programme, std::string* error, bool* in_use) {
  setup.clock = std::make_unique<RealClock>();
  if (!open_device(setup, env, port, programme, error, in_use)) return false;
  const std::string trace = value_of(env, "K55EEDI_TRACE");
  if (trace.empty()) return true;
  setup.description += ", trace " + trace;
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

bool LinkSetup::connect_next(std::string* error) {
  return box.empty() || connect_box_pager(*this, box_pager + 1, true, error);
}

bool LinkSetup::reconnect(std::string* error) {
  return box.empty() || connect_box_pager(*this, box_pager, true, error);
}

Link LinkSetup::link() {
  Port* port = pager();
  if (device) port = device.get();
  if (traced) port = traced.get();
  return Link{*port, *clock};
}

std::string default_pager_file(const Environment& env) {
  return default_memory_path(env("XDG_STATE_HOME"), env("HOME"));
}

std::unique_ptr<LinkSetup> open_link(const Environment& env, std::string* error, bool* in_use,
                                     const std::string& programme) {
  const std::string clock = value_of(env, "K55EEDI_CLOCK");
  if (!clock.empty() && clock != "real") {
    *error = "K55EEDI_CLOCK=" + clock + ": unknown clock (use real, or leave it unset)";
    return nullptr;
  }
  const std::string port = value_of(env, "K55EEDI_PORT");
  auto setup = std::make_unique<LinkSetup>();
  bool ok = false;
  if (port.empty() || port == "sim") {
    ok = open_virtual(*setup, env, clock == "real", error, in_use);
  } else if (port.find('/') != std::string::npos || names_gpio_chip(port)) {
    ok = open_real(*setup, env, port, programme, error, in_use);
  } else {
    *error = "K55EEDI_PORT=" + port +
             ": not a port (use sim, a device path such as /dev/parport0 or /dev/gpiochip0, or "
             "gpio:LABEL for the GPIO chip with that label)";
  }
  if (!ok) return nullptr;
  return setup;
}

std::unique_ptr<LinkSetup> open_link(std::string* error) {
  return open_link([](const char* name) { return std::getenv(name); }, error);
}

}  // namespace k55
