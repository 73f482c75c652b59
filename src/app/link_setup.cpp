/*
 * Turns the K55EEDI_ variables into a LinkSetup that owns the clock, the cable or virtual pager,
 * and the trace. open_link checks the clock and port values, then hands a fresh setup to the first
 * row of kLinkKinds that recognises the port. The virtual opener makes the clock, the pager and
 * then the trace; the real ones share open_real, which runs their device step between clock and
 * trace. With a box, the connect methods later replace the pager inside the same setup, so a Link
 * obtained before that must be fetched again.
 */
#include "app/link_setup.h"

#include <cstdlib>
#include <optional>

#include "files/state_path.h"
#include "link/ftdi_cable.h"
#include "link/ftdi_wiring.h"
#include "link/gpio_port.h"
#include "link/ppdev_port.h"
#include "link/real_clock.h"
#include "model/shown.h"

namespace k55 {

namespace {

// Unset and set-but-empty both come out as an empty string; code that must tell them apart calls
// env itself, as open_link does for K55EEDI_PORT.
std::string value_of(const Environment& env, const char* name) {
  const char* value = env(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The cable must be open already, since the trace is given its present levels. A PortError thrown
// on the way becomes *error and false, so callers have one kind of failure to handle.
bool open_trace(LinkSetup& setup, const std::string& path, Cable& cable, std::string* error) {
  try {
    setup.trace = VcdTrace::open(path, levels_of(cable), error);
  } catch (const PortError& e) {
    *error = e.what();
    return false;
  }
  return setup.trace != nullptr;
}

// Connects the virtual pager on the memory file `path`, the trace (if any)
// following it.
bool connect_virtual(LinkSetup& setup, const std::string& path, const std::string& fault_names,
                     std::string* error, bool* in_use = nullptr) {
  std::string fault_error;
  // Parsed before the old pager is let go: a bad fault list leaves the pager on the cable as it
  // was.
  const std::optional<pager::Faults> faults = pager::Faults::parse(fault_names, &fault_error);
  if (!faults) {
    *error = "K55EEDI_PAGER_FAULT: " + fault_error;
    return false;
  }
  // Drops the old pager before the new one opens. reconnect opens the same memory file again, and
  // a plain assignment would open it while the old FilePager still existed. If the open then
  // fails, pager() is nullptr.
  setup.pager_file.reset();
  setup.pager_file = pager::FilePager::open(*setup.clock, path, *faults, error, in_use);
  if (!setup.pager_file) return false;
  setup.description = "virtual pager, memory " + path;
  if (setup.real_time) setup.description += ", real time";
  if (!fault_names.empty()) setup.description += ", faults " + fault_names;
  if (!setup.trace_path.empty()) setup.description += ", trace " + setup.trace_path;
  // Does nothing on the first connect, when the trace is not open yet and open_virtual attaches it
  // afterwards. For later pagers of a box this line moves the running trace to the new pager.
  if (setup.trace) setup.pager()->set_observer(setup.trace.get());
  return true;
}

// Pager `number` of the box on the cable; `swapped` when the operator puts it
// there in place of the one before.
bool connect_box_pager(LinkSetup& setup, int number, bool swapped, std::string* error,
                       bool* in_use = nullptr) {
  // take supplies both the memory file and the faults for this number, so pagers of one box may
  // differ in their faults.
  const std::optional<pager::BoxPager> next = setup.box.take(number, error);
  if (!next || !connect_virtual(setup, next->memory_file, next->faults, error, in_use)) {
    return false;
  }
  if (swapped) setup.pager()->swap_in();
  // Recorded only on success: if pager 4 fails to connect after pager 3, box_pager stays 3, so
  // connect_next tries 4 again and reconnect goes back to 3.
  setup.box_pager = number;
  return true;
}

bool open_virtual(LinkSetup& setup, const Environment& env, const std::string&, const std::string&,
                  std::string* error, bool* in_use, const ClaimNotice&) {
  const bool real_time = value_of(env, "K55EEDI_CLOCK") == "real";
  std::string path = value_of(env, "K55EEDI_PAGER");
  if (path.empty()) path = default_pager_file(env);
  if (real_time) {
    setup.clock = std::make_unique<RealClock>();
  } else {
    // The clock has to exist before any pager is connected, because connect_virtual hands
    // *setup.clock to FilePager::open.
    setup.clock = std::make_unique<VirtualClock>();
  }
  setup.real_time = real_time;
  const std::string faults = value_of(env, "K55EEDI_PAGER_FAULT");
  const std::string trace = value_of(env, "K55EEDI_TRACE");
  // Set ahead of the connect, which builds the description from it; the trace file itself is
  // opened last.
  setup.trace_path = trace;
  // The trailing slash alone decides: /tmp/box/ is a box, /tmp/box a single memory file.
  if (path.back() == '/') {
    setup.box = pager::PagerBox(path, faults);
    if (!connect_box_pager(setup, setup.box_start, false, error, in_use)) return false;
  } else if (!connect_virtual(setup, path, faults, error, in_use)) {
    return false;
  }
  if (trace.empty()) return true;
  // Needs the connected pager, whose levels the trace is opened with. That pager was connected
  // without an observer, so it gets one here.
  if (!open_trace(setup, trace, *setup.pager(), error)) return false;
  setup.pager()->set_observer(setup.trace.get());
  return true;
}

// An empty port means unset here, as open_link has already refused a variable that is set but
// empty.
bool is_virtual(const std::string& port) {
  return port.empty() || port == "sim";
}

// Any value with a slash that does not name a GPIO chip counts, so a mistyped path is reported by
// PpdevPort::open rather than as an unknown port.
bool is_parallel_port(const std::string& port) {
  return port.find('/') != std::string::npos && !names_gpio_chip(port);
}

// A real cable on real time, traced when K55EEDI_TRACE asks, once `device`
// has opened it.
bool open_real(LinkSetup& setup, const Environment& env, std::string* error,
               const std::function<bool()>& device) {
  // Made before device() runs, so that a device with a clock of its own can replace it, as
  // open_ftdi does.
  setup.clock = std::make_unique<RealClock>();
  if (!device()) return false;
  const std::string trace = value_of(env, "K55EEDI_TRACE");
  if (trace.empty()) return true;
  setup.description += ", trace " + trace;
  if (!open_trace(setup, trace, *setup.device, error)) return false;
  try {
    // Built after device(), so it is given the clock that is finally in use. From here on link()
    // returns this wrapper instead of the bare device.
    setup.traced = std::make_unique<TraceCable>(*setup.device, *setup.clock, *setup.trace);
  } catch (const PortError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

bool open_parallel_port(LinkSetup& setup, const Environment& env, const std::string& path,
                        const std::string&, std::string* error, bool* in_use,
                        const ClaimNotice& notice) {
  // The lambda captures by reference, which holds because open_real calls it before returning and
  // does not keep it.
  return open_real(setup, env, error, [&] {
    std::unique_ptr<PpdevPort> port = PpdevPort::open(path, error, in_use, notice);
    if (!port) return false;
    // lp waits behind the claim, and what it was sent meanwhile runs once the port is let go.
    setup.description =
        path + (port->shared() ? " shared with lp: a print job runs after the release" : "");
    // Moved last: the description above still reads shared() through `port`, which is null after
    // the move.
    setup.device = std::move(port);
    return true;
  });
}

bool open_gpio_chip(LinkSetup& setup, const Environment& env, const std::string& port,
                    const std::string& programme, std::string* error, bool* in_use,
                    const ClaimNotice&) {
  return open_real(setup, env, error, [&] {
    const char* given = env("K55EEDI_GPIO");
    const std::optional<GpioWiring> wiring = gpio_wiring_from(given, error);
    if (!wiring) return false;
    const std::string path = gpio_chip_path(port, error);
    if (path.empty()) return false;
    std::unique_ptr<GpioPort> gpio = GpioPort::open(path, *wiring, programme, error, in_use);
    if (!gpio) return false;
    // Only affects the description: an empty K55EEDI_GPIO is told as the default wiring, like an
    // unset one.
    const bool own = given != nullptr && *given != '\0';
    setup.description = gpio->chip().text() + (own ? ", wiring K55EEDI_GPIO" : ", default wiring");
    // Asks the wiring itself and not `own`, so a wiring given in K55EEDI_GPIO is checked too.
    if (on_default_lines(*wiring)) setup.warning = gpio_chip_warning(gpio->chip());
    setup.sda_drive = drive_name(wiring->sda_drive);
    setup.device = std::move(gpio);
    return true;
  });
}

// The FT232H's delays are queued on the chip with its lines: its clock is
// the cable's, in place of real time.
bool open_ftdi(LinkSetup& setup, const Environment& env, const std::string& port,
               const std::string&, std::string* error, bool* in_use, const ClaimNotice&) {
  return open_real(setup, env, error, [&] {
    const char* given = env("K55EEDI_FTDI");
    const std::optional<GpioWiring> wiring = ftdi_wiring_from(given, error);
    if (!wiring) return false;
    std::unique_ptr<FtdiCable> cable = FtdiCable::open(port, *wiring, error, in_use);
    if (!cable) return false;
    const bool own = given != nullptr && *given != '\0';
    setup.description =
        cable->board().text() + (own ? ", wiring K55EEDI_FTDI" : ", default wiring");
    // Taken while `cable` still owns the board, before the move below. It replaces open_real's
    // RealClock, and a trace made afterwards runs on it.
    setup.clock = cable->make_clock();
    setup.device = std::move(cable);
    return true;
  });
}

constexpr LinkOption kVirtualOptions[] = {
    {"K55EEDI_PAGER",
     "the virtual pager's memory, a 242-byte file in the\nconfiguration-file layout"},
    {"K55EEDI_PAGER_FAULT", "faults of the virtual pager, comma-separated"},
    {"K55EEDI_CLOCK",
     "\"real\": the virtual pager keeps real time; \"sim\" or unset:\nsimulated time"},
};
constexpr LinkOption kGpioOptions[] = {
    {"K55EEDI_GPIO", "the GPIO cable's wiring, wire=line,... (see k55eedi(1))"},
};

constexpr LinkOption kFtdiOptions[] = {
    {"K55EEDI_FTDI",
     "the USB cable's wiring, wire=pin,... with the pins\nAD1 to AD7 and AC0 to AC7 (see "
     "k55eedi(1))"},
};

// open_link tries the rows from the top and stops at the first match, so a new recogniser must not
// accept a value that another row takes.
constexpr LinkKind kLinkKinds[] = {
    {"virtual pager", is_virtual, open_virtual, kVirtualOptions,
     "unset or \"sim\": the virtual pager (the default)"},
    {"parallel port",
     is_parallel_port,
     open_parallel_port,
     {},
     "a device such as /dev/parport0: that parallel port"},
    {"GPIO header", names_gpio_chip, open_gpio_chip, kGpioOptions,
     "a GPIO chip such as /dev/gpiochip0, or gpio:LABEL for the\nchip with that label: the GPIO "
     "cable"},
    {"FT232H", names_ftdi, open_ftdi, kFtdiOptions,
     "ftdi: the one FT232H on the USB, or ftdi:SERIAL for the\nboard with that serial: the USB "
     "cable"},
};

}  // namespace

// Without a box the test short-circuits to true and *error is left alone. box_pager counts from 1,
// so after opening at pager 1 the first call connects pager 2.
bool LinkSetup::connect_next(std::string* error) {
  return box.empty() || connect_box_pager(*this, box_pager + 1, true, error);
}

bool LinkSetup::connect_box(int number, bool swapped, std::string* error) {
  return box.empty() || connect_box_pager(*this, number, swapped, error);
}

// Keeps the number but passes `swapped`, so the same memory file is opened afresh and swap_in runs
// on the new pager.
bool LinkSetup::reconnect(std::string* error) {
  return box.empty() || connect_box_pager(*this, box_pager, true, error);
}

// The later choice wins: the traced cable over the bare device, and the device over the virtual
// pager. One of the three must exist, since the pointer is dereferenced unchecked; after a failed
// connect_next that may not be so.
Link LinkSetup::link() {
  Cable* cable = pager();
  if (device) cable = device.get();
  if (traced) cable = traced.get();
  return Link{*cable, *clock};
}

std::string default_pager_file(const Environment& env) {
  return default_memory_path(env("XDG_STATE_HOME"), env("HOME"));
}

// The span points at a table of static storage, so it stays valid for the whole run.
std::span<const LinkKind> link_kinds() {
  return kLinkKinds;
}

std::unique_ptr<LinkSetup> open_link(const Environment& env, std::string* error, bool* in_use,
                                     const std::string& programme, const ClaimNotice& notice,
                                     int box_start) {
  const std::string clock = value_of(env, "K55EEDI_CLOCK");
  // Checked ahead of the port, so a misspelt clock is refused even for a real cable, which does
  // not read this variable.
  if (!clock.empty() && clock != "real" && clock != "sim") {
    *error = "K55EEDI_CLOCK=" + shown(clock) +
             ": unknown clock (use real, sim for simulated time, or leave it unset)";
    return nullptr;
  }
  // Unset is the virtual pager; set but empty is a slip (K55EEDI_PORT=$PORT
  // with PORT unset), which must not quietly program nothing real.
  const char* given = env("K55EEDI_PORT");
  if (given != nullptr && *given == '\0') {
    *error =
        "K55EEDI_PORT is set but empty: name the port (/dev/parport0, /dev/gpiochip0, ...), "
        "sim for the virtual pager, or leave it unset";
    return nullptr;
  }
  const std::string port = value_of(env, "K55EEDI_PORT");
  for (const LinkKind& kind : kLinkKinds) {
    if (!kind.recognises(port)) continue;
    auto setup = std::make_unique<LinkSetup>();
    // Set before open, which reads it to pick the first pager of a box.
    setup->box_start = box_start;
    // A recognised port that fails to open ends the search; no other kind is tried. Returning
    // destroys the setup and with it whatever was already opened.
    if (!kind.open(*setup, env, port, programme, error, in_use, notice)) return nullptr;
    return setup;
  }
  *error = "K55EEDI_PORT=" + shown(port) +
           ": not a port (use sim, a device path such as /dev/parport0 or /dev/gpiochip0, "
           "gpio:LABEL for the GPIO chip with that label, or ftdi for the FT232H on the USB)";
  return nullptr;
}

// Passes no in_use, so a caller learns of a port held elsewhere only from the message; a box
// starts at pager 1.
std::unique_ptr<LinkSetup> open_link(std::string* error, const ClaimNotice& notice) {
  return open_link([](const char* name) { return std::getenv(name); }, error, nullptr, "k55eedi",
                   notice);
}

}  // namespace k55
