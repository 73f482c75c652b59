// What the operator sees while the pager link works, and what becomes of keys
// typed meanwhile: progress texts are on the terminal before a transfer, keys
// typed during it go when the next message is drawn, later ones wait.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/scripted_console.h"
#include "link/clock.h"
#include "pager/virtual_pager.h"
#include "programme/system.h"
#include "shell/k55eedi.h"

namespace k55 {
namespace {

struct Shown {
  std::string msgline;  // row 24, columns 2 to 78, trailing blanks dropped
  uint64_t at;          // virtual time of the present
  pager::Memory stored;
};

// Records what the terminal would show each time the screen is presented,
// and lets a test type keys at that moment.
class PresentingConsole : public ScriptedConsole {
 public:
  void present() override {
    std::string line = screen().row_text(24).substr(1, 77);
    line.erase(line.find_last_not_of(' ') + 1);
    shown.push_back({line, clock->now_counts(), pager->memory()});
    if (on_present) on_present(line);
  }
  const VirtualClock* clock = nullptr;
  const pager::VirtualPager* pager = nullptr;
  std::vector<Shown> shown;
  std::function<void(const std::string&)> on_present;
};

struct Bench {
  explicit Bench(const pager::Memory& m = pager::as_shipped()) : pager(clock, m) {
    con.clock = &clock;
    con.pager = &pager;
    k55eedi_start(sys);
  }
  void key(uint16_t word) { k55eedi_key(sys, word); }
  const Shown* find(const std::string& line) const {
    for (const Shown& s : con.shown)
      if (s.msgline == line) return &s;
    return nullptr;
  }
  PresentingConsole con;
  VirtualClock clock;
  pager::VirtualPager pager;
  System sys{con, Link{pager, clock}};
};

TEST(CommandProgress, WriteShowsEachTextBeforeItsPartOfTheTransfer) {
  Bench b;
  std::strcpy(b.sys.rec.pubbox[0].title, "12345678");  // so that the write changes the pager
  const pager::Memory before = b.pager.memory();
  b.key(key::F1);
  const Shown* writing = b.find(" Write to pager...");
  const Shown* verifying = b.find(" Verifying...");
  ASSERT_NE(writing, nullptr);
  ASSERT_NE(verifying, nullptr);
  EXPECT_EQ(writing->stored, before);
  EXPECT_NE(verifying->stored, before);  // written, the read-back still to come
  EXPECT_EQ(verifying->stored, b.pager.memory());
  EXPECT_LT(writing->at, verifying->at);
  EXPECT_LT(verifying->at, b.clock.now_counts());
}

TEST(CommandProgress, ReadShowsItsTextBeforeTheTransfer) {
  Bench b;
  b.key(key::F2);
  const Shown* reading = b.find(" Read from pager...");
  ASSERT_NE(reading, nullptr);
  EXPECT_LT(reading->at, b.clock.now_counts());
}

TEST(CommandTypeAhead, KeysTypedDuringTheWriteGoAtVerifyingAndLaterOnesWait) {
  Bench b;
  b.con.on_present = [&](const std::string& line) {
    if (line == " Write to pager...") b.con.type_ahead(key::Down);
    if (line == " Verifying...") b.con.type_ahead(key::Right);
  };
  b.key(key::F1);
  ASSERT_EQ(b.con.keys_left(), 1u);
  EXPECT_EQ(b.sys.ed.commode, Step::Seen);
  // The waiting Right only ends the command: the cursor stays on address 1.
  b.key(b.con.read_key());
  EXPECT_EQ(b.sys.ed.work, Work::Navigation);
  EXPECT_EQ(b.con.screen().cursor_col(), 17);
  EXPECT_EQ(b.con.screen().cursor_row(), 5);
}

TEST(CommandTypeAhead, KeysTypedDuringTheReadGoWhenItsOutcomeIsDrawn) {
  struct Case {
    const char* what;
    bool damaged;
    Step commode_after;
  };
  const Case cases[] = {{"sound image", false, Step::Read},
                        {"wrong checksum", true, Step::CheckAnswer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pager::Memory m = pager::as_shipped();
    if (c.damaged) m[127] ^= 0x01;
    Bench b(m);
    b.con.on_present = [&](const std::string& line) {
      if (line == " Read from pager...") b.con.type_ahead(key::Down);
    };
    b.key(key::F2);
    ASSERT_NE(b.find(" Read from pager..."), nullptr);
    EXPECT_EQ(b.con.keys_left(), 0u);
    EXPECT_EQ(b.sys.ed.commode, c.commode_after);
  }
}

}  // namespace
}  // namespace k55
