/*
 * Turns the count of stop signals into messages from within the transfer's own meter calls: each
 * call goes to the inner meter first, then look compares the count with what was already told.
 */
#include "tool/signal_notice.h"

#include <algorithm>

namespace k55 {

void SignalNotice::eeprom_byte() {
  if (inner_ != nullptr) inner_->eeprom_byte();
  look();
}

void SignalNotice::array_cell() {
  if (inner_ != nullptr) inner_->array_cell();
  look();
}

void SignalNotice::look() {
  const int seen = signals_.count;
  if (seen >= 1 && told_ < 1) {
    err_ << "\nFinishing " << what_ << "; press Ctrl+C again to stop after the current page\n"
         << std::flush;
  }
  if (seen >= 2 && told_ < 2) {
    err_ << "\nStopping " << what_ << " after the current page\n" << std::flush;
  }
  // Capped at 2, so further signals print nothing.
  told_ = std::max(told_, std::min(seen, 2));
}

}  // namespace k55
