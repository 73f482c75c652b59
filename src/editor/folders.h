// The folder rules as the editor applies them to the folder being edited.
#pragma once

#include <cstdint>

namespace k55 {

struct System;

// 1 when the folders of the record are in order; reads ed.submode.
uint8_t chk_pboxlength(const System& sys);
// Mends the folders, redraws the values and keeps mode and submode.
void correct_pboxlength(System& sys);

}  // namespace k55
