// ppdev-rules [DEVICE]: the parallel-port driver's rules for claiming the
// port and for its control lines, tried one by one on DEVICE (default
// /dev/parport0), one line of outcome each. Run on the kernel's drivers and
// through ppdev-standin, the two outputs must be the same.
// ppdev-rules --zero [DEVICE]: sets the data and control registers to 0, as
// the stand-in starts, and lets the port go.
// ppdev-rules --hold [DEVICE]: claims the port, not exclusively, and holds it
// until killed, as a programme other than ours would.
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kWaitMs = 500;        // a claim not answered by then waits
constexpr int kGrantedMs = 10'000;  // for a waiting claim, once the port is let go

const char* g_device = "/dev/parport0";

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

std::string refused(int err) {
  return std::string("refused (") + strerrorname_np(err) + ")";
}

int open_port() {
  const int fd = open(g_device, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::printf("cannot open %s: %s\n", g_device, std::strerror(errno));
    std::exit(2);
  }
  return fd;
}

unsigned control(int fd) {
  unsigned char value = 0xff;
  ioctl(fd, PPRCONTROL, &value);
  return value;
}

// A claim made by a child on a descriptor of its own, told through a pipe;
// the child stays, holding what it got, until it is killed.
struct Claimer {
  pid_t pid = -1;
  int answer = -1;
};

Claimer start_claim(bool exclusive) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int fd = open_port();
    int err = 0;
    if ((exclusive && ioctl(fd, PPEXCL) != 0) || ioctl(fd, PPCLAIM) != 0) err = errno;
    if (write(fds[1], &err, sizeof err) != sizeof err) _exit(2);
    pause();
    _exit(0);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// "granted", "refused (E...)", or "waits" when there is no answer by `ms`.
std::string answer(const Claimer& c, int ms) {
  pollfd p{c.answer, POLLIN, 0};
  int err = 0;
  if (poll(&p, 1, ms) != 1 || read(c.answer, &err, sizeof err) != sizeof err) return "waits";
  return err == 0 ? "granted" : refused(err);
}

void end_claim(Claimer& c) {
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  close(c.answer);
}

void new_client_control() {
  const int fd = open_port();
  if (ioctl(fd, PPCLAIM) != 0) {
    std::printf("claim: %s\n", refused(errno).c_str());
    close(fd);
    return;
  }
  std::printf("control at a new client's claim: %s\n", hex(control(fd)).c_str());
  unsigned char value = 0x05;
  ioctl(fd, PPWCONTROL, &value);
  ioctl(fd, PPRELEASE);
  ioctl(fd, PPCLAIM);
  std::printf("control at its next claim, after writing 05: %s\n", hex(control(fd)).c_str());
  ppdev_frob_struct frob{0x03, 0x06};
  value = 0x0a;
  ioctl(fd, PPWCONTROL, &value);
  ioctl(fd, PPFCONTROL, &frob);
  std::printf("control after 0a, then mask 03 with value 06: %s\n", hex(control(fd)).c_str());
  ioctl(fd, PPRELEASE);
  close(fd);
}

void second_claim() {
  Claimer first = start_claim(false);
  std::printf("first claim: %s\n", answer(first, kGrantedMs).c_str());
  Claimer second = start_claim(false);
  std::printf("second claim while the first holds the port: %s\n", answer(second, kWaitMs).c_str());
  end_claim(first);
  std::printf("second claim once the first holder is killed: %s\n",
              answer(second, kGrantedMs).c_str());
  end_claim(second);
}

void exclusive_claim() {
  Claimer c = start_claim(true);
  std::printf("exclusive claim: %s\n", answer(c, kGrantedMs).c_str());
  end_claim(c);
}

void zero() {
  const int fd = open_port();
  if (ioctl(fd, PPCLAIM) != 0) {
    std::printf("claim: %s\n", refused(errno).c_str());
    std::exit(1);
  }
  unsigned char value = 0;
  ioctl(fd, PPWDATA, &value);
  ioctl(fd, PPWCONTROL, &value);
  ioctl(fd, PPRELEASE);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const bool zeroing = argc > 1 && std::strcmp(argv[1], "--zero") == 0;
  const bool holding = argc > 1 && std::strcmp(argv[1], "--hold") == 0;
  if (argc > 1 + (zeroing || holding)) g_device = argv[1 + (zeroing || holding)];
  if (zeroing) {
    zero();
    return 0;
  }
  if (holding) {
    const int fd = open_port();
    if (ioctl(fd, PPCLAIM) != 0) {
      std::printf("claim: %s\n", refused(errno).c_str());
      return 1;
    }
    pause();
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  new_client_control();
  second_claim();
  exclusive_claim();
  return 0;
}
