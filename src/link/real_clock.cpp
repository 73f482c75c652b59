#include "link/real_clock.h"

#include <cerrno>
#include <ctime>

namespace k55 {

namespace {

// Sleeps wake late by the timer slack and the scheduler's latency, tens of
// microseconds, so the last stretch of every wait is spun instead.
constexpr uint64_t kSpinNs = 100'000;

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void sleep_until(uint64_t t_ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t_ns / 1'000'000'000ull);
  ts.tv_nsec = static_cast<long>(t_ns % 1'000'000'000ull);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

RealClock::RealClock() : start_ns_(monotonic_ns()) {}

void RealClock::delay(uint32_t counts) {
  const uint64_t wait = counts_to_ns(counts);
  const uint64_t deadline = monotonic_ns() + wait;
  if (wait > kSpinNs) sleep_until(deadline - kSpinNs);
  while (monotonic_ns() < deadline) {
  }
}

uint64_t RealClock::now_ns() const {
  return monotonic_ns() - start_ns_;
}

}  // namespace k55
