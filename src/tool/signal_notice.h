// What k55tool tells the operator of a stop signal in a transfer
// (transfer/stop_signals.h holds what the signal does).
#pragma once

#include <ostream>
#include <string>
#include <utility>

#include "link/link.h"
#include "transfer/stop_signals.h"

namespace k55 {

// Passes each byte and cell on to `inner` (when given), and tells the
// operator, at the next one after a signal, what the signal does to the
// transfer of `what` ("pager 3").
class SignalNotice : public TransferMeter {
 public:
  SignalNotice(TransferMeter* inner, const StopSignals& signals, std::ostream& err,
               std::string what)
      : inner_(inner), signals_(signals), err_(err), what_(std::move(what)) {}
  void eeprom_byte() override;
  void array_cell() override;

 private:
  void look();
  TransferMeter* inner_;
  const StopSignals& signals_;
  std::ostream& err_;
  std::string what_;
  int told_ = 0;
};

}  // namespace k55
