// k55tool's stop signals (SIGINT, SIGTERM, SIGHUP). While a command holds
// them, the first lets the transfer under way finish and verify and a second
// stops it at the next EEPROM page or array frame boundary; the command then
// ends as the signal asks. Otherwise a signal ends the programme at once,
// the lines put at rest. SIGQUIT always ends it at once.
#pragma once

#include <csignal>
#include <ostream>
#include <string>
#include <utility>

#include "link/link.h"

namespace k55 {

struct Signals {
  volatile std::sig_atomic_t count = 0;  // stop signals since the start
  volatile std::sig_atomic_t first = 0;  // the first one's number
  volatile std::sig_atomic_t held = 0;   // a command handles them itself
  StopRequest stop;                      // asked by the second
};

// What a stop signal does to `signals` (from the handler, or a test).
void note_signal(Signals& signals, int sig);
// The exit status of a command that a signal stopped: 128 + its number.
int signal_status(const Signals& signals);
// The handlers, acting on `signals` for the rest of the programme.
void install_signal_handlers(Signals& signals);

// Keeps the stop signals for the command while it lives.
class HeldSignals {
 public:
  explicit HeldSignals(Signals& signals) : signals_(signals), before_(signals.held) {
    signals_.held = 1;
  }
  ~HeldSignals() { signals_.held = before_; }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  Signals& signals_;
  std::sig_atomic_t before_;
};

// Passes each byte and cell on to `inner` (when given), and tells the
// operator, at the next one after a signal, what the signal does to the
// transfer of `what` ("pager 3").
class SignalNotice : public TransferMeter {
 public:
  SignalNotice(TransferMeter* inner, const Signals& signals, std::ostream& err, std::string what)
      : inner_(inner), signals_(signals), err_(err), what_(std::move(what)) {}
  void eeprom_byte() override;
  void array_cell() override;

 private:
  void look();
  TransferMeter* inner_;
  const Signals& signals_;
  std::ostream& err_;
  std::string what_;
  int told_ = 0;
};

}  // namespace k55
