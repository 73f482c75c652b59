// Checks and corrections of read data and of the public folders.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/images.h"
#include "model/record.h"

namespace k55 {

// Corrects databufin and rarray3 in place; 1 when nothing was replaced.
uint8_t chkdata(Images& img);
// The most calls the active folders hold together.
inline constexpr int kFolderTotal = 100;
// How both programmes begin to tell of folders that break the rules.
inline constexpr char kFolderErrorText[] = " Pub. folder data is input incorrectly!";

// The folder rules: each folder of `named` has a length of 01 or more, and
// the lengths of the leading active folders add up to at most kFolderTotal.
// With `every_folder`, also no active folder follows an inactive one and none
// has length 00 (the editor keeps these as it goes; k55tool's set does not).
// The problem found, empty when there is none.
std::string folder_problem(const Record& rec, std::span<const int> named, bool every_folder);
// 1 when the folders of the record are in order; `edited` is the folder
// being edited (a number past the last folder names none).
uint8_t chk_pboxlength(const Record& rec, uint8_t edited);
// Mends the folders so that chk_pboxlength gives 1; draws nothing.
void mend_pboxlength(Record& rec, uint8_t edited);
void inact_hafterpbox(Record& rec, uint8_t wheremode);

}  // namespace k55
