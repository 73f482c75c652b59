// The pager as a cable: its lines, faults, the line observer, a fresh pager.
#include <gtest/gtest.h>

#include <set>

#include "bench.h"
#include "codec/array3.h"
#include "codec/decode.h"
#include "codec/pagernum.h"

namespace k55::pager::test {
namespace {

TEST(Lines, DrivenLinesReadBackAndTheInputsShowThePins) {
  Bench b;
  // The driven lines outside this set must read back low, so a line that follows another's level
  // is caught.
  const std::set<Line> high = {Line::scl, Line::data_enable, Line::p09, Line::p16};
  for (const Line line : high) b.pager.set(line, true);
  for (const LineDef& def : kLines) {
    // SDA is left out because its reading is the level of the bus, which the chip can pull low
    // too. It is checked separately below.
    if (def.driven && def.line != Line::sda) {
      EXPECT_EQ(b.pager.get(def.line), high.count(def.line) == 1) << def.name;
    }
  }
  // Powered, SDA released and idle, pin 11 low.
  reset_5001(b.link);
  release_pin(b.link);
  EXPECT_TRUE(b.pager.get(Line::power));
  EXPECT_TRUE(b.pager.get(Line::sda));
  EXPECT_FALSE(b.pager.get(Line::read_data));
  clr_sda(b.link);
  EXPECT_FALSE(b.pager.get(Line::sda));
}

TEST(Faults, ParseNamesAndRefusesUnknownOnes) {
  struct Case {
    const char* text;
    // A pointer to the member lets the loop below test each flag through the same table.
    bool Faults::*flag;
  };
  const Case cases[] = {
      {"nopower", &Faults::nopower},
      {"noeeprom", &Faults::noeeprom},
      {"eeprom-readonly", &Faults::eeprom_readonly},
      {"no5001", &Faults::no5001},
      {"5001-readonly", &Faults::readonly5001},
      {"flip", &Faults::flip},
      {"unseated", &Faults::unseated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<Faults> faults = Faults::parse(c.text, &error);
    ASSERT_TRUE(faults.has_value());
    // Each name has to set its own flag and leave the other six clear.
    for (const Case& other : cases) EXPECT_EQ((*faults).*other.flag, other.flag == c.flag);
  }
  std::string error;
  // The blank after the comma is not part of the name.
  const std::optional<Faults> two = Faults::parse("flip, nopower", &error);
  ASSERT_TRUE(two.has_value());
  EXPECT_TRUE(two->flip && two->nopower && !two->noeeprom);
  EXPECT_TRUE(Faults::parse("", &error).has_value());

  // One unknown name refuses the whole list, though "flip" is valid. The message quotes the bad
  // name and gives all the valid ones.
  EXPECT_FALSE(Faults::parse("flip,nopwer", &error).has_value());
  EXPECT_NE(error.find("\"nopwer\""), std::string::npos) << error;
  for (const Case& c : cases) EXPECT_NE(error.find(c.text), std::string::npos) << error;
}

// A command's transfers, as F1 and its verification run them.
struct Transfer {
  Image in{};
  Images img{};
};

// Writes the EEPROM and all three arrays before reading anything back, so the reads show what the
// chips hold after the whole command. Results land in t.in and in the rarray members of t.img.
void write_and_read_back(Bench& b, Transfer& t, const Image& out, const Cells& cells) {
  t.img.warray1 = t.img.warray2 = t.img.warray3 = cells;
  reset_5001(b.link);
  ini_pin(b.link);
  wr_page(b.link, out, 0);
  for (uint16_t n = 1; n <= 3; ++n) wr_array(b.link, t.img, n);
  rd_page(b.link, t.in, 0);
  for (uint16_t n = 1; n <= 3; ++n) rd_array(b.link, t.img, n);
  release_pin(b.link);
}

TEST(Faults, EachShowsAsARealPagerWouldShowIt) {
  Image out{};
  for (int i = 0; i < 128; ++i) out[i] = static_cast<uint8_t>(i ^ 0x3C);
  Cells cells{};
  for (int i = 0; i < 38; i += 3) cells[i] = 1;
  const Image old = eeprom_of(patterned());
  Image ones{};
  ones.fill(0xFF);
  Cells all_one{};
  all_one.fill(1);
  Image flipped = out;
  // The flip fault inverts bit 0 of byte 0x10 as it is read. The memory keeps the right byte, so
  // eeprom_stored is true in that case.
  flipped[0x10] ^= 0x01;

  struct Case {
    const char* fault;
    // A reference to one of the images above, which must outlive the table.
    const Image& read;  // what the EEPROM read gives
    bool eeprom_stored;
    bool arrays_stored;
    const Cells* arrays_read;  // null: as stored
  };
  const Case cases[] = {
      {"", out, true, true, nullptr},
      {"noeeprom", ones, false, true, nullptr},
      {"eeprom-readonly", old, false, true, nullptr},
      {"no5001", out, true, false, &all_one},
      {"5001-readonly", out, true, false, nullptr},
      {"flip", flipped, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Bench b(patterned(), *Faults::parse(c.fault, nullptr));
    Transfer t;
    write_and_read_back(b, t, out, cells);
    EXPECT_EQ(t.in, c.read);
    EXPECT_EQ(eeprom_of(b.pager.memory()), c.eeprom_stored ? out : old);
    for (int n = 1; n <= 3; ++n) {
      // Without a store the old cells must remain. With no5001 the read gives all ones all the
      // same, so the memory and the read are compared separately.
      const Cells expected = c.arrays_stored ? cells : array_of(patterned(), n);
      EXPECT_EQ(array_of(b.pager.memory(), n), expected);
      const Cells& read = n == 1 ? t.img.rarray1 : n == 2 ? t.img.rarray2 : t.img.rarray3;
      EXPECT_EQ(read, c.arrays_read ? *c.arrays_read : expected);
    }
    EXPECT_EQ(b.pager.timing_violations(), 0u);
  }
}

TEST(Faults, NoPowerReadsZeroAndSilencesBothChips) {
  Bench b(patterned(), Faults{.nopower = true});
  EXPECT_EQ(power_detect(b.link), 0);
  Transfer t;
  // The image and cells are all zeros, so a store that got through would change the patterned
  // memory.
  write_and_read_back(b, t, Image{}, Cells{});
  EXPECT_EQ(b.pager.memory(), patterned());
  EXPECT_EQ(t.in[0], 0xFF);
  Bench powered;
  EXPECT_EQ(power_detect(powered.link), 1);
}

// Power detect read at each millisecond from `from` to `to` of the bench's
// clock, '1' or '0' each.
std::string power_by_ms(Bench& b, uint64_t from, uint64_t to) {
  std::string levels;
  for (uint64_t ms = from; ms < to; ++ms) {
    // The division rounds down, and the extra count puts the sample at or just past the start of
    // the millisecond.
    const uint64_t counts = ms * kTimerHz / 1000 + 1;
    // The clock cannot go back. If it is already past this instant, the level is read at the
    // present time.
    if (counts > b.clock.now_counts())
      b.clock.delay(static_cast<uint32_t>(counts - b.clock.now_counts()));
    levels += power_detect(b.link) == 1 ? '1' : '0';
  }
  return levels;
}

// A pager put on in place of another is seated at once for a programme that
// talks to it at once; one that only watches sees it lifted, the cable empty
// and the contacts bounce before it is seated, the chips answering only then.
TEST(Swap, AWatchedPagerIsLiftedAndBouncesBeforeItIsSeated) {
  Image out{};
  for (int i = 0; i < 128; ++i) out[i] = static_cast<uint8_t>(i ^ 0x5A);
  Cells cells{};
  cells[3] = 1;
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "talked to at once");
    Bench b;
    b.pager.swap_in();
    if (watched) {
      constexpr uint64_t kMs = 1'000'000;
      constexpr uint64_t empty = VirtualPager::kSwapHoldNs / kMs;
      constexpr uint64_t bounce = empty + VirtualPager::kSwapGapNs / kMs;
      constexpr uint64_t seated = bounce + VirtualPager::kSwapBounceNs / kMs;
      // For the hold time the old pager still seems to be in place, so power reads 1 throughout.
      EXPECT_EQ(power_by_ms(b, 0, empty), std::string(empty, '1'));
      EXPECT_EQ(power_by_ms(b, empty, empty + 100), std::string(100, '0'));
      Image in{};
      // This read takes virtual time. It must be over well before bounce - 100, or the samples
      // that follow would be taken later than their millisecond.
      rd_page(b.link, in, 0);
      Image ones{};
      ones.fill(0xFF);
      EXPECT_EQ(in, ones);  // nothing on the cable answers
      EXPECT_EQ(power_by_ms(b, bounce - 100, bounce), std::string(100, '0'));
      const std::string bouncing = power_by_ms(b, bounce, seated);
      int rises = 0;
      // Counts steps from 0 to 1 between neighbouring samples: "0101101" has three. The first
      // sample has nothing before it and is never a rise.
      for (size_t i = 1; i < bouncing.size(); ++i)
        rises += bouncing[i - 1] == '0' && bouncing[i] == '1';
      EXPECT_GE(rises, 3) << bouncing;
      EXPECT_EQ(power_by_ms(b, seated + 1, seated + 101), std::string(100, '1'));
    }
    Transfer t;
    // In the first round this runs straight after swap_in with no power check before it, and must
    // still find a seated pager.
    write_and_read_back(b, t, out, cells);
    EXPECT_EQ(t.in, out);
    EXPECT_EQ(eeprom_of(b.pager.memory()), out);
    EXPECT_EQ(array_of(b.pager.memory(), 1), cells);
  }
}

// Keeps the reported changes in the order they arrive, with their times, for a test to examine
// later.
class Recorder : public LineObserver {
 public:
  void line_changed(Line line, bool level, uint64_t t_ns) override {
    changes.push_back({line, level, t_ns});
  }
  struct Change {
    Line line;
    bool level;
    uint64_t t_ns;
  };
  std::vector<Change> changes;
};

TEST(Observer, GetsEveryLineAtOnceThenEachChangeAtItsInstant) {
  Bench b;
  reset_5001(b.link);
  release_pin(b.link);
  Recorder rec;
  b.pager.set_observer(&rec);
  ASSERT_EQ(rec.changes.size(), static_cast<size_t>(kLineCount));
  // The opening report follows the order of kLines, one call for each line.
  for (int i = 0; i < kLineCount; ++i) EXPECT_EQ(rec.changes[i].line, kLines[i].line);

  // Byte 0 is 0x0b, 0000 1011: with the master's SDA released, the chip
  // changes the bus three times, each at the instant SCL falls.
  ini_pin(b.link);
  dummy_wr(b.link, 0, 0);
  dadr_rd(b.link, 0);
  // Drops the opening report and the addressing, leaving just the changes made while the byte is
  // read.
  rec.changes.clear();
  EXPECT_EQ(rd_8bits(b.link), 0x0B);
  std::vector<uint64_t> falls, sda_changes;
  for (const auto& c : rec.changes) {
    if (c.line == Line::scl && !c.level) falls.push_back(c.t_ns);
    if (c.line == Line::sda) sda_changes.push_back(c.t_ns);
  }
  ASSERT_EQ(sda_changes.size(), 3u);
  // A change by the chip must carry exactly the time of some fall of SCL, not one shortly after
  // it.
  for (uint64_t t : sda_changes) EXPECT_NE(std::find(falls.begin(), falls.end(), t), falls.end());

  // The decoder's pin: low (cell 1) or high (cell 0), stamped at the falls.
  rec.changes.clear();
  Images img{};
  rd_array(b.link, img, 1);
  int pin_changes = 0;
  for (const auto& c : rec.changes) pin_changes += c.line == Line::read_data;
  // The pin idles low, which is the level of a cell 1, so a first cell of 0 is already a change.
  // Cells 0, 1, 0 alone would give four: up, down, up and back to idle.
  int cell_changes = img.rarray1[0] == 0;
  for (int i = 1; i < 38; ++i) cell_changes += img.rarray1[i] != img.rarray1[i - 1];
  cell_changes += img.rarray1[37] == 0;  // back to idle
  EXPECT_EQ(pin_changes, cell_changes);
}

TEST(AsShipped, IsASoundImageWithTheFixedCellsOfArray3) {
  const Memory memory = as_shipped();
  const Image image = eeprom_of(memory);
  EXPECT_EQ(image[127], checksum126(image));
  Images img{};
  img.rarray3 = array_of(memory, 3);
  EXPECT_EQ(chk5001rarray3(img), 0);
  // The bytes after the EEPROM image hold one array cell each, so 0 and 1 are the only values
  // allowed.
  for (int i = 128; i < kConfigBytes; ++i) EXPECT_LE(memory[i], 1) << i;
}

}  // namespace
}  // namespace k55::pager::test
