// Checks and corrections of read data and of the public folders.
#pragma once

#include <cstdint>

#include "model/images.h"
#include "model/record.h"

namespace k55 {

// Corrects databufin and rarray3 in place; 1 when nothing was replaced.
uint8_t chkdata(Images& img);
// 1 when the folders of the record are in order; `edited` is the folder
// being edited (a number past the last folder names none).
uint8_t chk_pboxlength(const Record& rec, uint8_t edited);
// Mends the folders so that chk_pboxlength gives 1; draws nothing.
void mend_pboxlength(Record& rec, uint8_t edited);
void inact_hafterpbox(Record& rec, uint8_t wheremode);

}  // namespace k55
