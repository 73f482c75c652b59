// batch --auto's wait for a pager: power must read present at every poll
// for the whole settle time, however often the contacts bounce first.
#include "tool/swap_watch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "link/cable.h"

namespace k55 {
namespace {

// A cable whose power-detect line reads one scripted level at each read,
// then present.
class PowerScript : public Cable {
 public:
  explicit PowerScript(std::vector<int> levels) : levels_(std::move(levels)) {}
  void set(Line, bool) override {}
  bool get(Line) override {
    const int level = at_ < levels_.size() ? levels_[at_] : 1;
    ++at_;
    return level == 1;
  }

 private:
  std::vector<int> levels_;
  size_t at_ = 0;
};

std::vector<int> repeated(int level, int times) {
  return std::vector<int>(static_cast<size_t>(times), level);
}

TEST(SwapWatch, TheSettleWaitStartsAgainAtEveryBounce) {
  // The first read finds the cable empty; then the pager is pushed in: power
  // for nine polls, a bounce, nine more, a bounce, then steady.
  std::vector<int> levels{0};
  for (const std::vector<int>& part :
       {repeated(1, 9), repeated(0, 1), repeated(1, 9), repeated(0, 1), repeated(1, kSettlePolls)})
    levels.insert(levels.end(), part.begin(), part.end());
  PowerScript port(levels);
  VirtualClock clock;
  Link link{port, clock};
  StopSignals signals;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(watch_for_pager(link, std::nullopt, 0, "(1 of 1)", signals, {out, err}), Watch::ready);
  EXPECT_EQ(clock.now_counts(), uint64_t{9 + 1 + 9 + 1 + kSettlePolls} * kPollCounts);
  EXPECT_EQ(err.str(), "Put pager 0 on the cable (1 of 1).\nOn the cable: pager 0 (1 of 1)\n");
}

TEST(SwapWatch, AStopSignalEndsTheWait) {
  PowerScript port(repeated(1, 1000));
  VirtualClock clock;
  Link link{port, clock};
  StopSignals signals;
  note_signal(signals, SIGTERM);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(watch_for_pager(link, 4, 5, "(6 of 9)", signals, {out, err}), Watch::stopped);
}

}  // namespace
}  // namespace k55
