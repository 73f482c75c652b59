/*
 * Applies the folder rules at ed.submode, then puts mode and submode back, because dispconfig
 * resets both; digit is left at 0.
 */
#include "editor/folders.h"

#include "codec/validate.h"
#include "editor/pages.h"
#include "programme/system.h"

namespace k55 {

uint8_t chk_pboxlength(const System& sys) {
  return chk_pboxlength(sys.rec, sys.ed.submode);
}

void correct_pboxlength(System& sys) {
  const Mode mode = sys.ed.mode;
  const uint8_t submode = sys.ed.submode;
  mend_pboxlength(sys.rec, submode);
  dispconfig(sys);
  sys.ed.mode = mode;
  sys.ed.submode = submode;
}

}  // namespace k55
