#include "shell/k55eedi.h"

#include "console/drawing.h"
#include "console/keys.h"
#include "editor/commands.h"
#include "editor/fieldedit.h"
#include "editor/fieldmap.h"
#include "editor/navigation.h"
#include "editor/pages.h"
#include "link/at24c01.h"
#include "link/pcf5001.h"
#include "p5001eed/p5001eed.h"
#include "programme/system.h"

namespace k55 {

bool selects_5001(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return false;
  const char* a = argv[1];
  // Digits have no case, so "5001" in any letter case is "5001" itself.
  return a[0] == '5' && a[1] == '0' && a[2] == '0' && a[3] == '1' && a[4] == '\0';
}

// Failing file calls already return failure on this system without asking
// the operator, so the start sequence has no critical-error handler to install.
void k55eedi_start(System& sys) {
  reset_5001(sys.link);
  release_pin(sys.link);
  initram(sys.rec);
  dispmenu(sys);
  dispconfig(sys);
  locate(sys);
}

void k55eedi_key(System& sys, uint16_t word) {
  EditorState& ed = sys.ed;
  ed.keycode = fold_case(word);
  ed.typedkey = word;
  // Three tests on the same key, not a choice of one: a handler passes the key on.
  if (ed.work == Work::Navigation) setmode_(sys);
  if (ed.work == Work::FieldEdit) setconfig(sys);
  if (ed.work == Work::Command) setcom(sys);
}

void k55eedi_end(System& sys) {
  // The cleared screen shows while the lines are reset, which takes a second.
  sys.con.present();
  reset_5001(sys.link);
  color(sys.con, 2);
}

void k55eedi(System& sys) {
  k55eedi_start(sys);
  while (goes_on(sys)) k55eedi_key(sys, sys.con.read_key());
  k55eedi_end(sys);
}

void run_mode(System& sys, int argc, const char* const* argv) {
  if (selects_5001(argc, argv)) {
    p5001eedi(sys);
  } else {
    k55eedi(sys);
  }
  sys.screen().clear();
  sys.con.present();
}

}  // namespace k55
