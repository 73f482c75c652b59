// The end of both modes as the operator sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/scripted_console.h"
#include "link/clock.h"
#include "p5001eed/p5001eed.h"
#include "pager/virtual_pager.h"
#include "programme/system.h"
#include "shell/k55eedi.h"

namespace k55 {
namespace {

// Records, at each present, the virtual time and whether the screen was blank.
class PresentingConsole : public ScriptedConsole {
 public:
  void present() override {
    bool blank = true;
    for (int row = 1; row <= Screen::kRows; ++row)
      blank = blank && screen().row_text(row) == std::string(Screen::kCols, ' ');
    shown.push_back({clock->now_counts(), blank});
  }
  struct Shown {
    uint64_t at;
    bool blank;
  };
  const VirtualClock* clock = nullptr;
  std::vector<Shown> shown;
};

// The lines are reset after the screen is cleared; the operator sees the
// cleared screen for that second, not the question answered.
TEST(ModeEnd, TheClearedScreenShowsWhileTheLinesAreReset) {
  struct Case {
    const char* what;
    pager::Faults faults;
    std::vector<uint16_t> keys;
    void (*start)(System&);
    void (*key)(System&, uint16_t);
    void (*end)(System&);
  };
  const Case cases[] = {
      {"exit confirmed", {}, {key::Esc, key::Y}, k55eedi_start, k55eedi_key, k55eedi_end},
      {"key after the power error",
       {.nopower = true},
       {key::F2, key::Down},
       k55eedi_start,
       k55eedi_key,
       k55eedi_end},
      {"5001: exit confirmed",
       {},
       {key::Esc, key::Y},
       p5001eedi_start,
       p5001eedi_key,
       p5001eedi_end},
      {"5001: key after the power error",
       {.nopower = true},
       {key::F1, key::Down},
       p5001eedi_start,
       p5001eedi_key,
       p5001eedi_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresentingConsole con;
    VirtualClock clock;
    con.clock = &clock;
    pager::VirtualPager pager(clock, pager::as_shipped(), c.faults);
    System sys(con, Link{pager, clock});
    c.start(sys);
    for (uint16_t k : c.keys) c.key(sys, k);
    ASSERT_EQ(sys.ed.commode, Step::End);
    con.shown.clear();
    const uint64_t cleared = clock.now_counts();
    c.end(sys);
    ASSERT_FALSE(con.shown.empty());
    EXPECT_TRUE(con.shown.front().blank);
    EXPECT_EQ(con.shown.front().at, cleared);
    EXPECT_GT(clock.now_counts(), cleared);  // the reset took its time after it
  }
}

}  // namespace
}  // namespace k55
