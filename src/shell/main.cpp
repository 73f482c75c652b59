// The entry point: the link first, then the screen, then the chosen mode.
//
// Exit status: 0 after the mode's loop ends or a quit from the size notice; 1 when the programme
// cannot start or a port fails under it; 128 + the signal's number when SIGTERM, SIGHUP, SIGINT or
// SIGQUIT ends it (after the transfer under way, but for SIGQUIT). However it ends, the pager lines
// are left at rest and the terminal is given back.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app/link_setup.h"
#include "app/status_line.h"
#include "app/transfer_keeper.h"
#include "app/transfer_outcome.h"
#include "app/usage.h"
#include "console/terminal_console.h"
#include "files/backup.h"
#include "files/history.h"
#include "files/state_path.h"
#include "link/pcf5001.h"
#include "programme/system.h"
#include "shell/k55eedi.h"
#include "transfer/stop_signals.h"

namespace {

// What the transfer a stop signal came in came to, in the words the
// programme ends with.
const char* ended_as(const k55::TransferKeeper& kept) {
  if (kept.last_command() != "F1") return "read";
  return kept.last().verdict == "verified" ? "written and verified" : "written; it did not verify";
}

// The crash still ends as a crash (core dump, status) once the lines and the
// terminal are safe.
void on_crash_signal(int sig) {
  k55::link_emergency_rest();
  k55::terminal_emergency_restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_terminate() {
  k55::link_emergency_rest();
  k55::terminal_emergency_restore();
  std::fputs("k55eedi: internal error\n", stderr);
  std::abort();
}

void install_handlers(k55::StopSignals& signals) {
  k55::install_stop_signals(signals, k55::terminal_emergency_restore, k55::SignalWaits::go_on);
  struct sigaction crash {};
  crash.sa_handler = on_crash_signal;
  sigemptyset(&crash.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &crash, nullptr);
  std::set_terminate(on_terminate);
}

// Every read from the pager is also kept beside the virtual pager's memory.
bool keep_read(k55::TransferOutcome& outcome, const k55::Images& img, std::string* error) {
  return k55::keep_backup(outcome, img, k55::backup_dir(), error);
}

// The edits of a programme that ends for want of power, kept for F4.
std::string keep_unsaved(const k55::Images& img) {
  std::string error;
  std::optional<std::string> path = k55::write_unsaved(img, &error);
  return path ? "the configuration on the screen is kept in " + *path +
                    " (copy it where you start k55eedi to load it with F4)"
              : "the configuration on the screen could not be kept: " + error;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "k55eedi: %s\n", message.c_str());
  return 1;
}

// --help and --version touch neither the terminal nor the port.
int inform(k55::InfoRequest request) {
  std::string text = k55::version_text("k55eedi");
  if (request == k55::InfoRequest::Help) {
    const char* pager = std::getenv("K55EEDI_PAGER");
    text = k55::help_text(
        pager != nullptr && *pager != '\0' ? pager : k55::default_pager_file([](const char* name) {
          return std::getenv(name);
        }));
  }
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("k55eedi: cannot write to standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (k55::InfoRequest request = k55::info_request(argc, argv); request != k55::InfoRequest::None) {
    return inform(request);
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail("standard input and output must be a terminal.");
  }
  std::string error;
  // Before the screen: a port that another programme holds is waited for on the plain terminal.
  std::unique_ptr<k55::LinkSetup> setup = k55::open_link(&error, [](const std::string& notice) {
    std::fprintf(stderr, "k55eedi: %s\n", notice.c_str());
  });
  if (!setup) return fail(error);
  // Before the screen, so that it is there on the terminal when the programme ends.
  if (!setup->warning.empty())
    std::fprintf(stderr, "k55eedi: warning: %s\n", setup->warning.c_str());
  // Before the terminal is taken, so that ncurses keeps to its own signals.
  static k55::StopSignals signals;
  install_handlers(signals);
  std::unique_ptr<k55::TerminalConsole> console = k55::TerminalConsole::open(&error);
  if (!console) return fail(error);
  k55::System sys(*console, setup->link());
  k55::TerminalConsole& terminal = *console;
  k55::StatusLine status(setup->description, [&terminal](const std::string& text) {
    terminal.set_status_line(text);
    terminal.present();
  });
  k55::TransferKeeper kept(status, keep_read);
  kept.on_store_error([&setup] { return setup->take_store_error(); });
  kept.on_power_lost(keep_unsaved);
  k55::History history(k55::history_file(k55::default_memory_path()));
  kept.keep_history(&history, k55::selects_5001(argc, argv) ? "k55eedi 5001" : "k55eedi",
                    setup->description);
  sys.observer = &kept;
  sys.link.meter = &status;
  sys.signals = &signals;
  sys.link.stop = &signals.stop;
  try {
    try {
      k55::run_mode(sys, argc, argv);
    } catch (const k55::TerminalConsole::QuitRequest&) {
      // Quit from the size notice: the lines as the end of a mode leaves them.
      k55::reset_5001(sys.link);
    }
  } catch (const k55::TransferStopped& stopped) {  // a second signal
    k55::link_emergency_rest();
    console.reset();
    std::fprintf(stderr, "k55eedi: interrupted %s: the pager must be written again\n",
                 stopped.what());
    return k55::signal_status(signals);
  } catch (const std::exception& e) {  // a failing port (PortError) above all
    console.reset();
    return fail(e.what());
  }
  // Told once the screen is given back, where it stays in sight.
  if (k55::signal_taken(signals)) {
    console.reset();
    std::fprintf(stderr,
                 "k55eedi: stopped by signal %d once the transfer had ended: the pager was %s\n",
                 static_cast<int>(signals.first), ended_as(kept));
    return k55::signal_status(signals);
  }
  if (!kept.parting_words().empty()) {
    console.reset();
    std::fprintf(stderr, "k55eedi: no power supply: %s\n", kept.parting_words().c_str());
  }
  return 0;
}
