// Everything one run of the programme works on: the record, the editor state,
// the images and arrays, and the two seams to the world. Every procedure takes
// it; a test builds a fresh one.
#pragma once

#include "codec/images.h"
#include "link/link.h"
#include "shell/console.h"
#include "shell/editor_state.h"
#include "shell/record.h"

namespace k55 {

struct System {
  System(Console& console, Link link) : con(console), link(link) {}
  Record rec{};
  EditorState ed{};
  Images img{};
  Console& con;
  Link link;
  Screen& screen() { return con.screen(); }
};

}  // namespace k55
