// k55tool's entry point. A stop signal during a transfer still leaves the
// pager lines at rest.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "link/ppdev_port.h"
#include "tool/tool.h"

namespace {

void on_stop_signal(int sig) {
  k55::link_emergency_rest();
  _exit(128 + sig);
}

void install_handlers() {
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &stop, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  install_handlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return k55::run_tool(args, {std::cout, std::cerr},
                       [](const char* name) { return std::getenv(name); });
}
