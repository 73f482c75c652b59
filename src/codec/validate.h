// Checks and corrections of read data and of the public folders.
#pragma once

#include <cstdint>

#include "model/images.h"
#include "model/record.h"

namespace k55 {

struct System;

// Corrects databufin and rarray3 in place; 1 when nothing was replaced.
uint8_t chkdata(Images& img);
// 1 when the folders of the record are in order; reads ed.submode.
uint8_t chk_pboxlength(const System& sys);
// Mends the folders, redraws the values and keeps mode and submode.
void correct_pboxlength(System& sys);
void inact_hafterpbox(Record& rec, uint8_t wheremode);

}  // namespace k55
