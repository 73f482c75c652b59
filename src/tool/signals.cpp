/*
 * Counts stop signals in a handler and leaves the talking to ordinary code. While signals are
 * held, the handler only records them and returns, and SignalNotice prints at the next byte or
 * cell. Otherwise it rests the lines and ends the process.
 */
#include "tool/signals.h"

#include <unistd.h>

#include <algorithm>

#include "link/emergency.h"

namespace k55 {

namespace {

// The one thing a handler can reach.
Signals* installed = nullptr;

void on_stop_signal(int sig) {
  note_signal(*installed, sig);
  if (installed->held != 0) return;
  link_emergency_rest();
  // _exit skips exit handlers and stream flushing, which must not run inside a signal handler.
  _exit(128 + sig);
}

void on_quit_signal(int sig) {
  link_emergency_rest();
  _exit(128 + sig);
}

}  // namespace

void note_signal(Signals& signals, int sig) {
  // Later signals leave the first number in place, which signal_status reports: SIGINT, 2, gives
  // 130.
  if (signals.count == 0) signals.first = sig;
  signals.count = signals.count + 1;
  if (signals.count >= 2) signals.stop.asked = 1;
}

int signal_status(const Signals& signals) {
  return 128 + signals.first;
}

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
  told_ = std::max(told_, std::min(seen, 2));
}

void install_signal_handlers(Signals& signals) {
  // Set before any handler is registered, since on_stop_signal dereferences it.
  installed = &signals;
  // No SA_RESTART: a signal ends a wait for the operator's answer.
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &stop, nullptr);
  struct sigaction quit {};
  quit.sa_handler = on_quit_signal;
  sigemptyset(&quit.sa_mask);
  sigaction(SIGQUIT, &quit, nullptr);
}

}  // namespace k55
