// The transfers both programmes share, on the virtual pager: what each tells
// its observer and when, what it touches, and when it counts as verified.
#include "transfer/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/verified.h"
#include "pager/virtual_pager.h"

namespace k55 {
namespace {

// Each event as a word; at "verifying", whether the pager already holds the write.
struct Recorder : CommandObserver {
  explicit Recorder(const pager::VirtualPager& pager) : pager(pager) {}
  void transfer_begin(int b, int c) override {
    events.push_back("begin");
    bytes = b;
    cells = c;
  }
  void verifying() override {
    events.push_back("verifying");
    written_by_then = pager.memory() != before;
  }
  void write_verified(const Images&) override { events.push_back("write_verified"); }
  void pager_read(const Images&) override { events.push_back("pager_read"); }
  void arrays_read(const Images&) override { events.push_back("arrays_read"); }
  const pager::VirtualPager& pager;
  // Taken when the recorder is built, so build it before the transfer runs. It must stay declared
  // after the pager reference, since members initialise in declaration order.
  pager::Memory before = pager.memory();
  std::vector<std::string> events;
  // Starts at -1 because 0 bytes is a real answer for the array-only transfers.
  int bytes = -1;
  int cells = -1;
  bool written_by_then = false;
};

// A write side unlike what the shipped pager holds, in the image and in every array.
Images changed() {
  Images img{};
  // The cast wraps modulo 256: i = 36 gives 253, i = 37 gives 260, stored as 4. As 7 is odd, no
  // two of the 128 bytes are equal, so a misplaced byte shows up.
  for (int i = 0; i < 128; ++i) img.databufout[i] = static_cast<uint8_t>(i * 7 + 1);
  // Arrays 1 and 3 become all ones, array 2 all zeros.
  for (int n = 1; n <= 3; ++n) warray(img, n).fill(static_cast<uint8_t>(n & 1));
  return img;
}

bool touched_eeprom(const pager::VirtualPager& pager) {
  const auto& log = pager.log().entries();
  return std::any_of(log.begin(), log.end(),
                     [](const pager::LogEntry& e) { return e.event == pager::Event::start; });
}

struct Case {
  const char* name;
  // The plain reads are wrapped in lambdas that return true, so one signature fits all four
  // transfers.
  std::function<bool(Link&, Images&, CommandObserver*)> run;
  std::vector<std::string> events;
  // A write counts its read-back too: 128 bytes become 256, and 114 cells (three arrays of 38)
  // become 228.
  int bytes, cells;
  bool eeprom;
};

TEST(Transfer, EachTellsItsSizeFirstAndWhatItReadLast) {
  const std::vector<Case> cases = {
      {"read_pager",
       [](Link& l, Images& i, CommandObserver* o) { return read_pager(l, i, o), true; },
       {"begin", "pager_read"},
       128,
       114,
       true},
      {"write_and_verify",
       write_and_verify,
       {"begin", "verifying", "write_verified"},
       256,
       228,
       true},
      {"read_arrays",
       [](Link& l, Images& i, CommandObserver* o) { return read_arrays(l, i, o), true; },
       {"begin", "arrays_read"},
       0,
       114,
       false},
      {"write_arrays_and_verify",
       write_arrays_and_verify,
       {"begin", "verifying", "write_verified"},
       0,
       228,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    pager::VirtualPager pager(clock, pager::as_shipped());
    Link link{pager, clock};
    Recorder seen(pager);
    Images img = changed();
    EXPECT_TRUE(c.run(link, img, &seen));
    EXPECT_EQ(seen.events, c.events);
    EXPECT_EQ(seen.bytes, c.bytes);
    EXPECT_EQ(seen.cells, c.cells);
    EXPECT_EQ(touched_eeprom(pager), c.eeprom);
    // A write's read-back begins only once the write is stored.
    EXPECT_EQ(seen.written_by_then, c.events.size() == 3);
    EXPECT_EQ(pager.log().violations(), 0u);
  }
}

TEST(Transfer, AWriteThatDidNotTakeIsNotVerified) {
  const pager::Faults faults[] = {{.eeprom_readonly = true}, {.readonly5001 = true}};
  for (const pager::Faults& f : faults) {
    VirtualClock clock;
    pager::VirtualPager pager(clock, pager::as_shipped(), f);
    Link link{pager, clock};
    Images img = changed();
    EXPECT_FALSE(write_and_verify(link, img, nullptr));
    img = changed();
    // With only the EEPROM read-only, the array write still verifies, as it does not go through
    // the EEPROM; with readonly5001 it fails as well.
    EXPECT_EQ(write_arrays_and_verify(link, img, nullptr), f.eeprom_readonly);
  }
}

TEST(Transfer, NothingAnsweredNamesTheEepromFirst) {
  Images img{};
  // All bytes 0xFF and all cells 1 count as silence. Both parts are silent here, yet the EEPROM is
  // the one named.
  img.databufin.fill(0xFF);
  for (int n = 1; n <= 3; ++n) rarray(img, n).fill(1);
  EXPECT_EQ(nothing_answered(img), kEepromSilent);
  // One byte other than 0xFF is enough to count the EEPROM as answering, which leaves the decoder.
  img.databufin[5] = 0;
  EXPECT_EQ(nothing_answered(img), kDecoderSilent);
  // A single 0 in the last cell of the middle array clears the decoder too.
  img.rarray2[37] = 0;
  EXPECT_EQ(nothing_answered(img), "");
}

}  // namespace
}  // namespace k55
