// The PCF5001 programmer: a bit editor of the three arrays.
#pragma once

#include <cstdint>

namespace k55 {

struct System;

// The mode in three steps, as the configuration programmer's loop.
void p5001eedi_start(System& sys);
void p5001eedi_key(System& sys, uint16_t word);
void p5001eedi_end(System& sys);
void p5001eedi(System& sys);

void initram5001(System& sys);
void dispmenu5001(System& sys);
void dispconfig5001(System& sys);
void locate5001(System& sys);
// The messages of the PCF5001 programmer's message line.
enum class Msg5001 : uint8_t { Bar = 1, Exit, Reading, Writing, Verifying, NoPower };
void dispcommsg5001(System& sys, Msg5001 commsg);
void setmode5001(System& sys);
void setcom5001(System& sys);

}  // namespace k55
