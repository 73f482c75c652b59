// The stop signals of both programmes: SIGTERM, SIGHUP and SIGINT. While a
// transfer (or a k55tool command) holds them, the first lets the transfer
// under way finish and verify, and the programme ends once the command has;
// a second stops the transfer at the next EEPROM page or array frame
// boundary (the StopRequest). Otherwise a stop signal ends the programme at
// once, as SIGQUIT always does: the lines at rest, whatever else the
// programme holds given back, status 128 + the signal's number.
#pragma once

#include <csignal>

#include "link/link.h"

namespace k55 {

struct StopSignals {
  volatile std::sig_atomic_t count = 0;  // stop signals since the start
  volatile std::sig_atomic_t first = 0;  // the first one's number
  volatile std::sig_atomic_t held = 0;   // a transfer or command lets them wait for its end
  StopRequest stop;                      // asked by the second
};

// What a stop signal does to `signals` (from the handler, or a test); true
// when it ends the programme at once, as nothing holds it.
bool note_signal(StopSignals& signals, int sig);
// A stop signal came: the programme ends once the command under way has.
inline bool signal_taken(const StopSignals& signals) {
  return signals.count > 0;
}
// The exit status of a programme that a signal stopped: 128 + the first's number.
inline int signal_status(const StopSignals& signals) {
  return 128 + signals.first;
}

// Whether a stop signal ends a wait in a system call (k55tool's wait for the
// operator's answer) or lets it go on (k55eedi's wait for a key, which ncurses
// does not expect to see cut short).
enum class SignalWaits { go_on, end };

// The handlers, acting on `signals` for the rest of the programme. A signal
// that ends the programme at once puts the lines at rest, then calls
// `give_back` (when given; async-signal-safe, as a handler needs).
void install_stop_signals(StopSignals& signals, void (*give_back)(), SignalWaits waits);

// Holds the stop signals of `signals` (none when null) while it lives.
class HeldSignals {
 public:
  explicit HeldSignals(StopSignals* signals)
      : signals_(signals), before_(signals != nullptr ? signals->held : 0) {
    if (signals_ != nullptr) signals_->held = 1;
  }
  ~HeldSignals() {
    if (signals_ != nullptr) signals_->held = before_;
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  StopSignals* signals_;
  std::sig_atomic_t before_;
};

}  // namespace k55
