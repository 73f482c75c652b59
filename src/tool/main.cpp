// k55tool's entry point. A stop signal lets a transfer under way finish
// (transfer/stop_signals.h); whatever ends the programme leaves the pager lines at rest.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tool/tool.h"

namespace {

// A closed standard stream keeps its number taken, by a descriptor that
// refuses writes as a closed one does, so that no file opened later becomes
// the programme's output.
void hold_closed_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

// Standard output as written: the first error of any write, or 0.
class Output : public std::streambuf {
 public:
  ~Output() override { sync(); }
  int error() {
    sync();
    return error_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return sync() == 0 ? 0 : traits_type::eof();
    const char ch = traits_type::to_char_type(c);
    buffer_.push_back(ch);
    if (buffer_.size() >= 4096 && sync() != 0) return traits_type::eof();
    return c;
  }
  int sync() override {
    size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
      const ssize_t n = write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      if (n > 0) done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return error_ == 0 ? 0 : -1;
  }

 private:
  std::string buffer_;
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static k55::StopSignals signals;
  // A stop signal ends a batch's wait for the operator's answer.
  k55::install_stop_signals(signals, nullptr, k55::SignalWaits::end);
  hold_closed_streams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  Output output;
  std::ostream out(&output);
  const int status = k55::run_tool(
      args, {out, std::cerr}, [](const char* name) { return std::getenv(name); }, &signals);
  if (const int error = output.error(); error != 0) {
    std::cerr << "k55tool: cannot write standard output: " << std::strerror(error) << "\n";
    return 2;
  }
  return status;
}
