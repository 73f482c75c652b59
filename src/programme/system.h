// Everything one run of the programme works on: the record, the editor state,
// the images and arrays, and the two seams to the world. Every procedure takes
// it; a test builds a fresh one.
#pragma once

#include "console/console.h"
#include "link/link.h"
#include "model/images.h"
#include "model/record.h"
#include "programme/editor_state.h"
#include "transfer/observer.h"
#include "transfer/stop_signals.h"

namespace k55 {

struct System {
  System(Console& console, Link link) : con(console), link(link) {}
  Record rec{};
  EditorState ed{};
  Images img{};
  Console& con;
  Link link;
  CommandObserver* observer = nullptr;
  // Held during each transfer; none in a test that sends no signal.
  StopSignals* signals = nullptr;
  Screen& screen() { return con.screen(); }
};

// A mode's key loop goes on until its end, or until the command that a stop
// signal came in has ended.
inline bool goes_on(const System& sys) {
  return sys.ed.commode != Step::End && (sys.signals == nullptr || !signal_taken(*sys.signals));
}

}  // namespace k55
