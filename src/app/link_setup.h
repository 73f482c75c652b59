// The link the environment chooses, with every part it is made of:
//   K55EEDI_PORT        unset or "sim": the virtual pager; a path such as
//                       /dev/parport0: that real port, on real time; a GPIO
//                       chip such as /dev/gpiochip0, or gpio:LABEL for the
//                       chip with that label: the cable on its header
//   K55EEDI_GPIO        the GPIO cable's wiring (see gpio_wiring.h)
//   K55EEDI_PAGER       the virtual pager's memory file
//                       (default $XDG_STATE_HOME/k55eedi/pager.bin, else
//                       ~/.local/state/k55eedi/pager.bin); a name ending in
//                       '/' is a box of pagers, one memory file each
//   K55EEDI_PAGER_FAULT faults of the virtual pager, comma-separated
//   K55EEDI_CLOCK       "real": the virtual pager keeps real time
//   K55EEDI_TRACE       FILE.vcd: every line change, for a logic analyzer
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/cable.h"
#include "link/clock.h"
#include "link/emergency.h"
#include "link/link.h"
#include "link/ppdev_port.h"
#include "link/vcd_trace.h"
#include "pager/box.h"
#include "pager/memory_file.h"
#include "pager/virtual_pager.h"

namespace k55 {

struct LinkSetup {
  // Declared so that each part outlives the parts that use it.
  std::unique_ptr<Clock> clock;
  std::unique_ptr<VcdTrace> trace;
  std::unique_ptr<pager::FilePager> pager_file;  // when the link is virtual
  std::unique_ptr<Cable> device;                 // when the link is a real cable
  std::unique_ptr<TraceCable> traced;            // the real cable, traced
  std::string description;                       // what the link is, for the operator
  std::string warning;    // what the operator should know of the link, or empty
  std::string sda_drive;  // how the GPIO cable drives SDA ("push-pull"), empty on others
  // A box of virtual pagers (K55EEDI_PAGER=DIR/), and the number of the
  // pager on the cable (1 first).
  pager::PagerBox box;
  int box_pager = 0;
  int box_start = 1;  // the pager of the box on the cable when the link opens
  // What the description of a virtual pager tells after its faults.
  std::string trace_path;
  bool real_time = false;
  // The link as it stands; made anew after every connect.
  Link link();
  // Puts the next pager of the box on the cable, or the same pager again, as
  // an operator swaps it (VirtualPager::swap_in); without a box the link
  // stays as it is, the operator swapping the pager.
  // False, with a message, when the pager cannot be connected.
  bool connect_next(std::string* error);
  bool reconnect(std::string* error);
  // Puts pager `number` of the box on the cable, as the operator swaps it
  // when `swapped`; the same otherwise.
  bool connect_box(int number, bool swapped, std::string* error);
  pager::VirtualPager* pager() { return pager_file ? &pager_file->pager() : nullptr; }
  // Why the virtual pager's memory file did not take a store since the last
  // call; empty when every store took, and on a real port.
  std::string take_store_error() {
    return pager_file ? pager_file->take_store_error() : std::string();
  }
};

// Looks a variable up; nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// A variable of the environment that a kind of link reads besides
// K55EEDI_PORT, with what --help says of it (lines joined by '\n').
struct LinkOption {
  const char* variable;
  const char* help;
};

// One kind of link that K55EEDI_PORT chooses. A new cable is a row of
// link_kinds() and a Cable of its own in link/.
struct LinkKind {
  const char* name;
  // Whether this K55EEDI_PORT value names a link of this kind.
  bool (*recognises)(const std::string& port);
  // Makes the link into `setup`: false, with a message, when it cannot
  // (`programme`, *in_use and `notice` as for open_link).
  bool (*open)(LinkSetup& setup, const Environment& env, const std::string& port,
               const std::string& programme, std::string* error, bool* in_use,
               const ClaimNotice& notice);
  std::span<const LinkOption> options;
  const char* help;  // the values of K55EEDI_PORT of this kind, as --help tells them
};

// Every kind of link; no K55EEDI_PORT value is recognised by two.
std::span<const LinkKind> link_kinds();

// nullptr, with a message for standard error, when the link cannot be made;
// *in_use, when given, is set when another programme holds the port, a line
// of the wiring or the virtual pager's memory file. `programme` is the name
// other programmes see a GPIO chip's lines held by. `notice` tells the
// operator of a port that another driver or programme holds (ppdev_port.h).
// A box of virtual pagers starts at its pager `box_start`.
std::unique_ptr<LinkSetup> open_link(const Environment& env, std::string* error,
                                     bool* in_use = nullptr,
                                     const std::string& programme = "k55eedi",
                                     const ClaimNotice& notice = {}, int box_start = 1);
// The same, from the process environment.
std::unique_ptr<LinkSetup> open_link(std::string* error, const ClaimNotice& notice = {});

// Where the virtual pager keeps its memory when K55EEDI_PAGER is not set.
std::string default_pager_file(const Environment& env);

}  // namespace k55
