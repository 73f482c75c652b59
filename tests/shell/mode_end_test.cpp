// The end of both modes as the operator sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/scripted_console.h"
#include "link/clock.h"
#include "p5001eed/p5001eed.h"
#include "pager/virtual_pager.h"
#include "programme/system.h"
#include "shell/k55eedi.h"
#include "support/rig.h"
#include "transfer/stop_signals.h"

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

// Notes a stop signal at the chosen units (EEPROM bytes and array cells
// together) of a transfer, as a signal from outside does.
class SignalsAt : public TransferMeter {
 public:
  SignalsAt(StopSignals& signals, std::vector<int> at) : signals_(signals), at_(std::move(at)) {}
  void eeprom_byte() override { step(); }
  void array_cell() override { step(); }

 private:
  void step() {
    ++units_;
    if (std::find(at_.begin(), at_.end(), units_) != at_.end()) {
      EXPECT_FALSE(note_signal(signals_, SIGTERM));
    }
  }
  StopSignals& signals_;
  std::vector<int> at_;
  int units_ = 0;
};

// A first signal lets the write verify and ends the mode's loop once the
// command has, the keys after it unread; a second stops the write at a
// boundary. A write moves 256 EEPROM bytes and 228 array cells; the PCF5001
// programmer's moves the cells alone.
TEST(ModeEnd, AStopSignalInAWriteEndsTheModeOnceTheCommandHas) {
  struct Case {
    const char* what;
    bool mode5001;
    std::vector<int> at;
    const char* stopped;  // empty: the write ends
  };
  const Case cases[] = {
      {"one signal", false, {100}, ""},
      {"two signals", false, {100, 101}, "after EEPROM page 13 of 16"},
      {"5001: one signal", true, {50}, ""},
      {"5001: two signals", true, {50, 51}, "after array frame 2 of 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Rig rig;
    StopSignals signals;
    SignalsAt meter(signals, c.at);
    rig.sys.signals = &signals;
    rig.sys.link.meter = &meter;
    rig.sys.link.stop = &signals.stop;
    if (c.mode5001) {
      rig.start5001();
    } else {
      rig.start();
    }
    const auto keys = [&rig, &c] {
      if (c.mode5001) {
        rig.keys5001({key::F1, key::Esc});
      } else {
        rig.keys({key::F1, key::Esc});
      }
    };
    if (*c.stopped != '\0') {
      try {
        keys();
        ADD_FAILURE() << "the write was not stopped";
      } catch (const TransferStopped& e) {
        EXPECT_STREQ(e.what(), c.stopped);
      }
    } else {
      keys();
      EXPECT_EQ(rig.con.keys_left(), 1);  // the Esc after the write
      EXPECT_FALSE(goes_on(rig.sys));
      EXPECT_NE(rig.text(c.mode5001 ? 15 : 24).find("ok!"), std::string::npos);
    }
    EXPECT_EQ(signals.held, 0);
    EXPECT_EQ(signal_status(signals), 128 + SIGTERM);
  }
}

}  // namespace
}  // namespace k55
