// The configuration programmer's start, key loop and end, and the mode choice.
#pragma once

#include <cstdint>

namespace k55 {

struct System;

// True when the first argument is "5001" in any letter case.
bool selects_5001(int argc, const char* const* argv);

// The configuration programmer in three steps, so that a test can stop
// between keys: the start sequence, one pass of the key loop, the end.
void k55eedi_start(System& sys);
void k55eedi_key(System& sys, uint16_t word);
void k55eedi_end(System& sys);
// The whole run, from the start to the confirmed exit.
void k55eedi(System& sys);

// Runs the chosen mode to its end and clears the screen, as main does before
// it exits with status 0.
void run_mode(System& sys, int argc, const char* const* argv);

}  // namespace k55
