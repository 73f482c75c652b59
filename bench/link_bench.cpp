// The link on real time: a whole write with its verification and a whole
// read against the virtual pager, and a batch run of k55tool on a box of
// virtual pagers, measured against the time the protocol itself asks for
// (the sum of its delay counts), and against the floor: the same delays
// replayed with no line work, so that what our own line work costs is
// measured rather than guessed.
//
//   k55bench                      on the virtual pager
//   k55bench --port /dev/parportN through that port (under ppdev-standin: one
//                                 ioctl per register write or status read)
//   k55bench --port /dev/gpiochipN through that chip's header, default wiring
//                                 (under gpio-standin: one ioctl per line change
//                                 or line read)
//   k55bench --port ftdi          through the FT232H, default wiring (under
//                                 ftdi-standin: one USB round trip per read of
//                                 an input, each 125 us by default); also the
//                                 round trips and the ratio that they alone
//                                 would give at a high-speed microframe each
// Through a port, the ioctls made are counted as well as the line sets and reads.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "history_bench.h"
#include "link/ftdi_cable.h"
#include "link/ftdi_wiring.h"
#include "link/gpio_port.h"
#include "link/lines.h"
#include "link/ppdev_port.h"
#include "link/real_clock.h"
#include "model/images.h"
#include "pager/memory_file.h"
#include "pager/virtual_pager.h"
#include "tool/common.h"
#include "tool/pager_commands.h"
#include "tool/tool.h"
#include "transfer/transfer.h"

// Every ioctl the bench makes, the ports' included, counted on its way to
// the C library (or to the stand-in that stands in for the device).
std::atomic<uint64_t> g_ioctls{0};

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  using Ioctl = int (*)(int, unsigned long, ...);
  static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  ++g_ioctls;
  return next(fd, request, arg);
}

namespace {

using namespace k55;

uint64_t clock_ns(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Counts what the protocol asks for and how each delay came out.
class CountingClock : public Clock {
 public:
  explicit CountingClock(Clock& inner) : inner_(inner) {}
  void delay(uint32_t counts) override {
    const uint64_t t0 = inner_.now_ns();
    inner_.delay(counts);
    const uint64_t took = inner_.now_ns() - t0;
    const uint64_t asked = counts_to_ns(counts);
    counts_ += counts;
    asked_.push_back(counts);
    ++delays_;
    if (took < asked) {
      ++short_delays_;
      return;
    }
    const uint64_t over = took - asked;
    if (over > worst_overshoot_ns_) {
      worst_overshoot_ns_ = over;
      worst_counts_ = counts;
    }
    for (int i = 0; i < kBands; ++i) {
      if (over > kBandNs[i]) ++over_band_[i];
    }
  }
  static constexpr int kBands = 3;
  static constexpr uint64_t kBandNs[kBands] = {10'000, 100'000, 1'000'000};
  void print_bands() const {
    std::printf(
        "delays %llu; overshoot above 10 us: %llu, above 100 us: %llu, above 1 ms: %llu; "
        "worst in a delay of %u counts\n",
        static_cast<unsigned long long>(delays_), static_cast<unsigned long long>(over_band_[0]),
        static_cast<unsigned long long>(over_band_[1]),
        static_cast<unsigned long long>(over_band_[2]), worst_counts_);
  }
  uint64_t now_ns() const override { return inner_.now_ns(); }

  uint64_t counts() const { return counts_; }
  uint64_t worst_overshoot_ns() const { return worst_overshoot_ns_; }
  uint64_t short_delays() const { return short_delays_; }
  void restart() {
    counts_ = 0;
    asked_.clear();
  }
  // Every delay of the run so far, in order.
  const std::vector<uint32_t>& asked() const { return asked_; }

 private:
  Clock& inner_;
  uint64_t counts_ = 0;
  uint64_t worst_overshoot_ns_ = 0;
  uint64_t short_delays_ = 0;
  uint64_t delays_ = 0;
  uint32_t worst_counts_ = 0;
  uint64_t over_band_[kBands] = {};
  std::vector<uint32_t> asked_;
};

// Counts the line sets and reads the line operations make; the ioctls they
// cost are counted where they are made (ioctl below).
class CountingCable : public Cable {
 public:
  CountingCable(Cable& inner, const CountingClock& clock) : inner_(inner), clock_(clock) {}
  void set(Line line, bool level) override {
    ++calls_;
    inner_.set(line, level);
  }
  bool get(Line line) override {
    // A line the PC drives reads back its latch; the others are read on the cable.
    if (line == Line::sda || !line_def(line).driven) trips_.push_back(clock_.counts());
    return ++calls_, inner_.get(line);
  }
  void set_lines(std::span<const LineLevel> levels) override {
    ++calls_;
    inner_.set_lines(levels);
  }
  void flush() override {
    trips_.push_back(clock_.counts());
    inner_.flush();
  }
  uint64_t calls() const { return calls_; }
  void restart() {
    calls_ = 0;
    trips_.clear();
  }
  // The delay counts of the run so far at each read of the cable and each
  // flush: where a cable that queues makes a round trip.
  const std::vector<uint64_t>& trips() const { return trips_; }

 private:
  Cable& inner_;
  const CountingClock& clock_;
  uint64_t calls_ = 0;
  std::vector<uint64_t> trips_;
};

struct Run {
  double wall_s;
  double cpu_s;
  double minimum_s;
  double floor_s;  // the same delays with no line work
  uint64_t line_calls;
  uint64_t ioctls;              // the calls that reach the device
  std::vector<uint64_t> trips;  // CountingCable::trips
  double ratio() const { return wall_s / minimum_s; }
  double floor() const { return floor_s / minimum_s; }
  // What each call that reaches the device cost beyond the delays around it.
  double us_per_call() const { return (wall_s - floor_s) * 1e6 / static_cast<double>(ioctls); }
};

double replay(const std::vector<uint32_t>& asked) {
  RealClock real;
  const uint64_t wall0 = clock_ns(CLOCK_MONOTONIC);
  for (const uint32_t counts : asked) real.delay(counts);
  return (clock_ns(CLOCK_MONOTONIC) - wall0) / 1e9;
}

template <typename Sequence>
Run measure(CountingClock& clock, CountingCable& cable, Sequence sequence) {
  clock.restart();
  cable.restart();
  const uint64_t ioctls0 = g_ioctls.load();
  const uint64_t wall0 = clock_ns(CLOCK_MONOTONIC);
  const uint64_t cpu0 = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
  sequence();
  const uint64_t wall = clock_ns(CLOCK_MONOTONIC) - wall0;
  const uint64_t cpu = clock_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  return {wall / 1e9,
          cpu / 1e9,
          static_cast<double>(clock.counts()) / kTimerHz,
          replay(clock.asked()),
          cable.calls(),
          g_ioctls.load() - ioctls0,
          cable.trips()};
}

// The cost of an access only through a port: on the virtual pager it is
// below the floor's own noise.
void report(const char* name, const Run& run, bool through_port) {
  std::printf(
      "%-13s wall %.4f s, protocol minimum %.4f s, ratio %.4f (floor %.4f), cpu %.3f s (%.2f per "
      "s), %llu line sets and reads",
      name, run.wall_s, run.minimum_s, run.ratio(), run.floor(), run.cpu_s, run.cpu_s / run.wall_s,
      static_cast<unsigned long long>(run.line_calls));
  if (through_port) {
    std::printf(", %llu ioctls, %.1f us each beyond the floor",
                static_cast<unsigned long long>(run.ioctls), run.us_per_call());
  }
  std::printf("\n");
}

// What one pager of a batch asks of the protocol: the power check, the read
// of what it holds, the write and its verification.
double batch_pager_minimum_s(const std::string& config) {
  VirtualClock clock;
  pager::VirtualPager pager(clock, pager::as_shipped());
  Link link{pager, clock};
  std::ostringstream quiet;
  const Streams io{quiet, quiet};
  Images img;
  load_read_side(config, img, io);
  write_as_read(img);
  Images before;
  powered(link, io);
  checked_read(link, before, io);
  write_pager(link, img, io);
  return static_cast<double>(clock.now_counts()) / kTimerHz;
}

// `k55tool batch` of a few pagers on real time, with its journal, backups
// and memory files; true when every pager verified.
bool bench_batch() {
  constexpr int kPagers = 3;
  std::string dir = (std::filesystem::temp_directory_path() / "k55bench.XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return false;
  const std::string config = dir + "/box.bin";
  std::string error;
  if (!pager::save_memory_file(config, pager::as_shipped(), &error)) return false;
  const std::string box = dir + "/box/";
  const std::string state = dir + "/state";
  const std::vector<std::string> args{"batch",  config, "--count",   std::to_string(kPagers),
                                      "--step", "32",   "--journal", dir + "/run.jsonl"};
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream enters(std::string(kPagers, '\n'));
  const uint64_t wall0 = clock_ns(CLOCK_MONOTONIC);
  const int status = run_tool(args, {out, err, enters}, [&](const char* name) -> const char* {
    const std::string n = name;
    if (n == "K55EEDI_PAGER") return box.c_str();
    if (n == "K55EEDI_CLOCK") return "real";
    if (n == "XDG_STATE_HOME") return state.c_str();
    return nullptr;
  });
  const double per_pager = (clock_ns(CLOCK_MONOTONIC) - wall0) / 1e9 / kPagers;
  const double minimum = batch_pager_minimum_s(config);
  std::filesystem::remove_all(dir);
  std::printf("batch         %d pagers, %.4f s per pager, protocol minimum %.4f s, ratio %.4f, %s",
              kPagers, per_pager, minimum, per_pager / minimum, out.str().c_str());
  return status == 0;
}

}  // namespace

// What a USB round trip costs at least: a high-speed microframe.
constexpr double kRoundTripS = 125e-6;

// The round trips the FT232H made, and the ratio they give at kRoundTripS
// each: added to the protocol's time, the bound; overlapping the waits
// queued before each (the chip runs them while the answer is on its way,
// as ftdi-standin models it), what they cost.
void report_round_trips(const char* name, uint64_t trips, const Run& run) {
  double overlapped = 0;
  uint64_t before = 0;
  for (const uint64_t at : run.trips) {
    overlapped += std::max(static_cast<double>(at - before) / kTimerHz, kRoundTripS);
    before = at;
  }
  std::printf(
      "%-13s %llu USB round trips; at %.0f us each ratio %.4f added to the protocol's time, "
      "%.4f overlapping its waits\n",
      name, static_cast<unsigned long long>(trips), kRoundTripS * 1e6,
      (run.minimum_s + static_cast<double>(trips) * kRoundTripS) / run.minimum_s,
      overlapped / run.minimum_s);
}

int main(int argc, char** argv) {
  RealClock real;
  std::unique_ptr<Clock> chip_clock;  // the FT232H's, which queues its delays
  std::unique_ptr<pager::VirtualPager> pager;
  std::unique_ptr<Cable> device;
  FtdiCable* ftdi = nullptr;
  Cable* cable = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--port") == 0 && names_ftdi(argv[2])) {
    std::string error;
    std::unique_ptr<FtdiCable> board =
        FtdiCable::open(argv[2], *ftdi_wiring_from(nullptr, &error), &error);
    if (!board) {
      std::fprintf(stderr, "k55bench: %s\n", error.c_str());
      return 2;
    }
    ftdi = board.get();
    chip_clock = board->make_clock();
    device = std::move(board);
  }
  CountingClock clock(chip_clock ? *chip_clock : static_cast<Clock&>(real));
  if (ftdi != nullptr) {
    cable = device.get();
    std::printf("through %s\n", ftdi->board().text().c_str());
  } else if (argc == 3 && std::strcmp(argv[1], "--port") == 0) {
    std::string error;
    if (std::strstr(argv[2], "gpiochip") != nullptr) {
      device = GpioPort::open(argv[2], *gpio_wiring_from(nullptr, &error), "k55bench", &error);
    } else {
      device = PpdevPort::open(argv[2], &error);
    }
    if (!device) {
      std::fprintf(stderr, "k55bench: %s\n", error.c_str());
      return 2;
    }
    cable = device.get();
    std::printf("through %s\n", argv[2]);
  } else if (argc == 1) {
    pager = std::make_unique<pager::VirtualPager>(clock, pager::as_shipped());
    cable = pager.get();
  } else {
    std::fprintf(stderr,
                 "usage: k55bench [--port /dev/parportN | --port /dev/gpiochipN | --port ftdi]\n");
    return 2;
  }
  CountingCable counted(*cable, clock);
  Link link{counted, clock};

  Images img{};
  for (int i = 0; i < 128; ++i) img.databufout[i] = static_cast<uint8_t>(i * 29 + 3);
  for (Cells* cells : {&img.warray1, &img.warray2, &img.warray3}) {
    for (int i = 0; i < 38; ++i) (*cells)[i] = static_cast<uint8_t>((i * 7 + 1) % 3 == 0);
  }

  bool verified = false;
  const uint64_t trips0 = ftdi ? ftdi->round_trips() : 0;
  const Run write =
      measure(clock, counted, [&] { verified = write_and_verify(link, img, nullptr); });
  const uint64_t trips1 = ftdi ? ftdi->round_trips() : 0;

  Images back{};
  const Run read = measure(clock, counted, [&] { read_pager(link, back, nullptr); });
  const uint64_t trips2 = ftdi ? ftdi->round_trips() : 0;

  report("write+verify", write, device != nullptr);
  report("read", read, device != nullptr);
  if (ftdi != nullptr) {
    report_round_trips("write+verify", trips1 - trips0, write);
    report_round_trips("read", trips2 - trips1, read);
  }
  clock.print_bands();
  std::printf("verification %s, read back %s", verified ? "ok" : "FAILED",
              back.databufin == img.databufout ? "ok" : "FAILED");
  if (pager) std::printf(", pager timing violations %u", pager->timing_violations());
  std::printf("\n");
  std::printf(
      "write+verify ratio %.3f (floor %.3f), read ratio %.3f (floor %.3f), worst overshoot %.1f "
      "us, short delays %llu, cpu %.2f\n",
      write.ratio(), write.floor(), read.ratio(), read.floor(), clock.worst_overshoot_ns() / 1e3,
      static_cast<unsigned long long>(clock.short_delays()), write.cpu_s / write.wall_s);
  const bool batch = device != nullptr || bench_batch();  // the box is virtual pagers only
  const bool history = device != nullptr || bench_history();
  return verified && batch && history ? 0 : 1;
}
