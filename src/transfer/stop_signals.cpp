/*
 * Lets SIGTERM, SIGHUP and SIGINT end the process at once after link_emergency_rest, or, while
 * they are held, only counts them, the second one asking the transfer to stop; SIGQUIT ends it
 * whether or not they are held.
 */
#include "transfer/stop_signals.h"

#include <unistd.h>

#include "link/emergency.h"

namespace k55 {

namespace {

// The one thing a handler can reach.
StopSignals* installed = nullptr;
void (*given_back)() = nullptr;

void end_now(int sig) {
  link_emergency_rest();
  if (given_back != nullptr) given_back();
  _exit(128 + sig);
}

void on_stop_signal(int sig) {
  if (note_signal(*installed, sig)) end_now(sig);
}

}  // namespace

bool note_signal(StopSignals& signals, int sig) {
  if (signals.count == 0) signals.first = sig;
  signals.count = signals.count + 1;
  if (signals.count >= 2) signals.stop.asked = 1;
  return signals.held == 0;
}

void install_stop_signals(StopSignals& signals, void (*give_back)(), SignalWaits waits) {
  // Both pointers are set before the first sigaction, since a signal may arrive straight after it
  // and on_stop_signal uses installed without a null test.
  installed = &signals;
  given_back = give_back;
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = waits == SignalWaits::go_on ? SA_RESTART : 0;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &stop, nullptr);
  struct sigaction quit {};
  quit.sa_handler = end_now;
  sigemptyset(&quit.sa_mask);
  sigaction(SIGQUIT, &quit, nullptr);
}

}  // namespace k55
