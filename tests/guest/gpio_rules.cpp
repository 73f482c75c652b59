// gpio-rules [CHIP]: the GPIO character device's rules for line requests,
// tried one by one on CHIP (default /dev/gpiochip0), one line of outcome
// each. Run on the kernel's gpiolib (a gpio-sim chip) and through
// gpio-standin, the two outputs must be the same. The lines are those the
// default wiring gives the wires: 17 (reset) and 27 (scl) as outputs, 22
// (sda) open-drain, 23 to 25 (sda_in, power, read_data) as inputs.
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const char* g_chip = "/dev/gpiochip0";
int g_fd = -1;

constexpr uint32_t kReset = 17, kScl = 27, kSda = 22, kSdaIn = 23, kPower = 24;

std::string refused(int err) {
  return std::string("refused (") + strerrorname_np(err) + ")";
}

gpio_v2_line_request request_of(std::initializer_list<uint32_t> lines, uint64_t flags,
                                const char* consumer = "gpio-rules") {
  gpio_v2_line_request req{};
  for (const uint32_t line : lines) req.offsets[req.num_lines++] = line;
  req.config.flags = flags;
  std::strncpy(req.consumer, consumer, sizeof req.consumer - 1);
  return req;
}

// The request's descriptor, or minus the errno it was refused with.
int request(gpio_v2_line_request& req) {
  return ioctl(g_fd, GPIO_V2_GET_LINE_IOCTL, &req) == 0 ? req.fd : -errno;
}

// Closes a request's descriptor, and returns once its first line is free
// again: the stand-in sees a close only a moment later.
void let_go(int fd, const gpio_v2_line_request& req) {
  if (fd < 0) return;
  close(fd);
  for (int tries = 0; tries < 200; ++tries) {
    gpio_v2_line_info li{};
    li.offset = req.offsets[0];
    if (ioctl(g_fd, GPIO_V2_GET_LINEINFO_IOCTL, &li) != 0 || !(li.flags & GPIO_V2_LINE_FLAG_USED))
      return;
    usleep(10'000);
  }
}

// "granted" (and the request let go), or "refused (E...)".
std::string outcome(gpio_v2_line_request req) {
  const int fd = request(req);
  if (fd < 0) return refused(-fd);
  let_go(fd, req);
  return "granted";
}

// The values of a request's first `n` lines, "1" or "0" each, or why not.
std::string values(int fd, uint32_t n) {
  gpio_v2_line_values v{};
  v.mask = (uint64_t{1} << n) - 1;
  if (ioctl(fd, GPIO_V2_LINE_GET_VALUES_IOCTL, &v) != 0) return refused(errno);
  std::string text;
  for (uint32_t i = 0; i < n; ++i) text += (v.bits >> i & 1) ? '1' : '0';
  return text;
}

// What the line info says of a line: its consumer and its flags by name.
std::string info(uint32_t line) {
  gpio_v2_line_info li{};
  li.offset = line;
  if (ioctl(g_fd, GPIO_V2_GET_LINEINFO_IOCTL, &li) != 0) return refused(errno);
  static constexpr struct {
    uint64_t flag;
    const char* name;
  } kNames[] = {{GPIO_V2_LINE_FLAG_USED, "used"},
                {GPIO_V2_LINE_FLAG_INPUT, "input"},
                {GPIO_V2_LINE_FLAG_OUTPUT, "output"},
                {GPIO_V2_LINE_FLAG_OPEN_DRAIN, "open-drain"},
                {GPIO_V2_LINE_FLAG_BIAS_PULL_UP, "pull-up"},
                {GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN, "pull-down"},
                {GPIO_V2_LINE_FLAG_BIAS_DISABLED, "bias-disabled"},
                {GPIO_V2_LINE_FLAG_EDGE_RISING, "edge-rising"},
                {GPIO_V2_LINE_FLAG_EDGE_FALLING, "edge-falling"}};
  std::string text = std::string("consumer \"") + li.consumer + "\",";
  for (const auto& n : kNames)
    if (li.flags & n.flag) text += std::string(" ") + n.name;
  return text;
}

void say(const char* what, const std::string& answer) {
  std::printf("%s: %s\n", what, answer.c_str());
}

void flag_validation() {
  static constexpr struct {
    const char* what;
    uint64_t flags;
  } kCases[] = {
      {"input", GPIO_V2_LINE_FLAG_INPUT},
      {"output open-drain", GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_OPEN_DRAIN},
      {"input and output", GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OUTPUT},
      {"input open-drain", GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OPEN_DRAIN},
      {"open-drain and open-source",
       GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_OPEN_DRAIN | GPIO_V2_LINE_FLAG_OPEN_SOURCE},
      {"pull-up, no direction", GPIO_V2_LINE_FLAG_BIAS_PULL_UP},
      {"input, pull-up and pull-down",
       GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_UP | GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN},
      {"input, edge rising", GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_EDGE_RISING},
      {"output, edge rising", GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_EDGE_RISING},
      {"input, an unknown flag", GPIO_V2_LINE_FLAG_INPUT | (uint64_t{1} << 40)},
  };
  for (const auto& c : kCases) {
    const std::string what = std::string("flags ") + c.what;
    say(what.c_str(), outcome(request_of({kPower}, c.flags)));
  }
}

void padding() {
  gpio_v2_line_request req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT);
  req.padding[0] = 1;
  say("request padding not zero", outcome(req));
  req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT);
  req.config.padding[0] = 1;
  say("config padding not zero", outcome(req));
  req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT);
  req.config.num_attrs = 1;
  req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
  req.config.attrs[0].attr.flags = GPIO_V2_LINE_FLAG_INPUT;
  req.config.attrs[0].mask = 1;
  req.config.attrs[0].attr.padding = 1;
  say("attribute padding not zero", outcome(req));
  req.config.attrs[0].attr.padding = 0;
  req.config.attrs[1].mask = 1;
  say("an unused attribute not zero", outcome(req));
}

// The outputs' values as the request gives them: those its attribute
// names, the others low.
void values_at_request() {
  gpio_v2_line_request req = request_of({kReset, kScl}, GPIO_V2_LINE_FLAG_OUTPUT);
  req.config.num_attrs = 1;
  req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  req.config.attrs[0].attr.values = 0x3;
  req.config.attrs[0].mask = 0x1;
  const int fd = request(req);
  say("outputs 17 and 27, the attribute naming 17 high", fd < 0 ? refused(-fd) : values(fd, 2));
  let_go(fd, req);
}

void busy() {
  say("the same line twice in one request", outcome(request_of({kPower, kPower}, 0)));
  gpio_v2_line_request held = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT);
  const int fd = request(held);
  say("a line another request holds", outcome(request_of({kSdaIn, kPower}, 0)));
  // The kernel takes the lines in order: 17, an input until then, was made
  // an output before 24 was found held, and is freed as it is.
  outcome(request_of({kReset}, GPIO_V2_LINE_FLAG_INPUT));
  const std::string refused_too = outcome(request_of({kReset, kPower}, GPIO_V2_LINE_FLAG_OUTPUT));
  say("line 17 after a request of 17 (output) and a held line", refused_too + "; " + info(kReset));
  let_go(fd, held);
}

void consumer() {
  gpio_v2_line_request req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT, "k55-consumer");
  int fd = request(req);
  say("line 24 requested by k55-consumer", info(kPower));
  let_go(fd, req);
  req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT, "");
  fd = request(req);
  say("line 24 requested with no consumer", info(kPower));
  let_go(fd, req);
  say("line 24 released", info(kPower));
}

void bias() {
  for (const auto& [what, flag] : {std::pair{"pull-up", GPIO_V2_LINE_FLAG_BIAS_PULL_UP},
                                   std::pair{"pull-down", GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN}}) {
    gpio_v2_line_request req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT | flag);
    const int fd = request(req);
    const std::string line = std::string("input 24 ") + what;
    say(line.c_str(), (fd < 0 ? refused(-fd) : values(fd, 1)) + "; " + info(kPower));
    let_go(fd, req);
  }
}

void open_drain() {
  for (const uint32_t high : {1u, 0u}) {
    gpio_v2_line_request req =
        request_of({kSda}, GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_OPEN_DRAIN);
    req.config.num_attrs = 1;
    req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    req.config.attrs[0].attr.values = high;
    req.config.attrs[0].mask = 1;
    const int fd = request(req);
    const std::string line = std::string("open-drain 22 held ") + (high ? "high" : "low");
    say(line.c_str(), (fd < 0 ? refused(-fd) : values(fd, 1)) + "; " + info(kSda));
    let_go(fd, req);
  }
}

void set_an_input() {
  gpio_v2_line_request req = request_of({kPower}, GPIO_V2_LINE_FLAG_INPUT);
  const int fd = request(req);
  gpio_v2_line_values v{1, 1};
  const bool set = fd >= 0 && ioctl(fd, GPIO_V2_LINE_SET_VALUES_IOCTL, &v) == 0;
  say("setting input 24", set ? "set" : refused(errno));
  let_go(fd, req);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_chip = argv[1];
  g_fd = open(g_chip, O_RDWR | O_CLOEXEC);
  if (g_fd < 0) {
    std::printf("cannot open %s: %s\n", g_chip, std::strerror(errno));
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gpiochip_info chip{};
  if (ioctl(g_fd, GPIO_GET_CHIPINFO_IOCTL, &chip) == 0) std::printf("chip: %u lines\n", chip.lines);
  flag_validation();
  padding();
  values_at_request();
  busy();
  consumer();
  bias();
  open_drain();
  set_an_input();
  return 0;
}
