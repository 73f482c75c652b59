// The protocols against the virtual pager on virtual time.
#include <gtest/gtest.h>

#include "link/at24c01.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "pager/virtual_pager.h"

namespace k55 {
namespace {

struct Bench {
  explicit Bench(const pager::Memory& memory = pager::as_shipped(), pager::Faults faults = {})
      : pager(clock, memory, faults) {}
  VirtualClock clock;
  pager::VirtualPager pager;
  Link link{pager, clock};
};

Images pattern() {
  Images img{};
  for (int i = 0; i < 128; ++i) img.databufout[i] = static_cast<uint8_t>(i * 73 + 5);
  Cells* w[] = {&img.warray1, &img.warray2, &img.warray3};
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < 38; ++i) (*w[a])[i] = static_cast<uint8_t>((i * (a + 3) + a) / 2 % 2);
  }
  return img;
}

// A command's write: everything out, everything back for the verification.
void write_and_read_back(Link& link, Images& img) {
  reset_5001(link);
  ini_pin(link);
  wr_page(link, img.databufout, 0);
  for (uint16_t a = 1; a <= 3; ++a) wr_array(link, img, a);
  rd_page(link, img.databufin, 0);
  for (uint16_t a = 1; a <= 3; ++a) rd_array(link, img, a);
  release_pin(link);
}

void read_all(Link& link, Images& img) {
  reset_5001(link);
  ini_pin(link);
  rd_page(link, img.databufin, 0);
  for (uint16_t a = 1; a <= 3; ++a) rd_array(link, img, a);
  release_pin(link);
}

bool arrays_verify(const Images& img) {
  return cmp38(img.rarray1, img.warray1) == 1 && cmp38(img.rarray2, img.warray2) == 1 &&
         cmp38(img.rarray3, img.warray3) == 1;
}

TEST(PagerLink, WholeWriteVerifiesAndReadsBackInTime) {
  Bench b;
  EXPECT_EQ(power_detect(b.link), 1);
  Images img = pattern();
  write_and_read_back(b.link, img);
  EXPECT_EQ(verifybuf(img.databufin, img.databufout), 1);
  EXPECT_TRUE(arrays_verify(img));

  // A fresh programme reads what the pager now holds.
  Images again{};
  read_all(b.link, again);
  EXPECT_EQ(again.databufin, img.databufout);
  EXPECT_EQ(again.rarray1, img.warray1);
  EXPECT_EQ(again.rarray2, img.warray2);
  EXPECT_EQ(again.rarray3, img.warray3);
  pager::Memory expected{};
  auto out = std::copy(img.databufout.begin(), img.databufout.end(), expected.begin());
  for (const Cells* c : {&img.warray1, &img.warray2, &img.warray3})
    out = std::copy(c->begin(), c->end(), out);
  EXPECT_EQ(b.pager.memory(), expected);
  EXPECT_EQ(b.pager.timing_violations(), 0u);
}

// Each fault shows only through the read-back, as the operator would see it.
TEST(PagerLink, FaultsShowInTheReadBack) {
  struct Case {
    const char* name;
    bool eeprom_verifies;
    bool arrays_verify;
    bool all_ff;
  };
  const Case cases[] = {
      {"noeeprom", false, true, true}, {"eeprom-readonly", false, true, false},
      {"no5001", true, false, false},  {"5001-readonly", true, false, false},
      {"flip", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto faults = pager::Faults::parse(c.name, &error);
    ASSERT_TRUE(faults) << error;
    Bench b(pager::as_shipped(), *faults);
    EXPECT_EQ(power_detect(b.link), 1);
    Images img = pattern();
    write_and_read_back(b.link, img);
    EXPECT_EQ(verifybuf(img.databufin, img.databufout) == 1, c.eeprom_verifies);
    EXPECT_EQ(arrays_verify(img), c.arrays_verify);
    if (c.all_ff) {
      for (uint8_t byte : img.databufin) ASSERT_EQ(byte, 0xFF);
    }
    EXPECT_EQ(b.pager.timing_violations(), 0u);
  }
}

TEST(PagerLink, NoPowerReadsZero) {
  pager::Faults faults;
  faults.nopower = true;
  Bench b(pager::as_shipped(), faults);
  EXPECT_EQ(power_detect(b.link), 0);
}

// Lines at rest after the reset and after every frame, as the pager sees them.
TEST(PagerLink, LinesAtRestBetweenFrames) {
  Bench b;
  Images img = pattern();
  auto at_rest = [&] {
    EXPECT_FALSE(b.pager.get(Line::clock));
    EXPECT_TRUE(b.pager.get(Line::data_enable));
    EXPECT_TRUE(b.pager.get(Line::write_data));
    EXPECT_FALSE(b.pager.get(Line::mhz_enable));
    EXPECT_TRUE(b.pager.get(Line::p09));
    EXPECT_FALSE(b.pager.get(Line::p16));
  };
  reset_5001(b.link);
  at_rest();
  for (uint16_t a = 1; a <= 3; ++a) {
    wr_array(b.link, img, a);
    at_rest();
    rd_array(b.link, img, a);
    at_rest();
  }
  EXPECT_TRUE(arrays_verify(img));
  EXPECT_EQ(b.pager.timing_violations(), 0u);
}

// Asks the transfer to stop once it has moved `after` units of one kind, as
// a second Ctrl+C in the middle of a page or frame does.
class StopAfter : public TransferMeter {
 public:
  StopAfter(StopRequest& stop, bool cells, int after) : stop_(stop), cells_(cells), after_(after) {}
  void eeprom_byte() override { step(!cells_); }
  void array_cell() override { step(cells_); }

 private:
  void step(bool counted) {
    if (counted && ++seen_ == after_) stop_.asked = 1;
  }
  StopRequest& stop_;
  bool cells_;
  int after_;
  int seen_ = 0;
};

// A stop asked inside a page or a frame lets it end: the pager holds whole
// pages and whole arrays, each either old or new, and no line broke its timing.
TEST(PagerLink, AStopIsTakenAtThePageOrFrameBoundaryAfterIt) {
  struct Case {
    bool cells;
    int after;         // the byte or cell of the write at which the stop is asked
    const char* what;  // how far the write got
    int new_bytes;     // of the image
    int new_arrays;
  };
  const Case cases[] = {
      {false, 1, "after EEPROM page 1 of 16", 8, 0},
      {false, 44, "after EEPROM page 6 of 16", 48, 0},
      {false, 128, "after array frame 0 of 3", 128, 0},
      {true, 40, "after array frame 2 of 3", 128, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    const pager::Memory old = b.pager.memory();
    Images img = pattern();
    StopRequest stop;
    StopAfter meter(stop, c.cells, c.after);
    b.link.meter = &meter;
    b.link.stop = &stop;
    reset_5001(b.link);
    ini_pin(b.link);
    try {
      wr_page(b.link, img.databufout, 0);
      for (uint16_t a = 1; a <= 3; ++a) wr_array(b.link, img, a);
      ADD_FAILURE() << "no stop";
    } catch (const TransferStopped& stopped) {
      EXPECT_STREQ(stopped.what(), c.what);
    }
    // No frame is begun after the last whole one.
    int frames = 0;
    for (const pager::LogEntry& e : b.pager.log().entries()) {
      if (e.event == pager::Event::frame_write || e.event == pager::Event::frame_ignored) ++frames;
    }
    EXPECT_EQ(frames, c.new_arrays);
    release_pin(b.link);
    reset_5001(b.link);
    const pager::Memory& held = b.pager.memory();
    for (int i = 0; i < 128; ++i) {
      ASSERT_EQ(held[i], i < c.new_bytes ? img.databufout[i] : old[i]) << "byte " << i;
    }
    const Cells* written[] = {&img.warray1, &img.warray2, &img.warray3};
    for (int a = 0; a < 3; ++a) {
      const auto from = held.begin() + 128 + 38 * a;
      const bool now = std::equal(from, from + 38, written[a]->begin());
      const bool before = std::equal(from, from + 38, old.begin() + 128 + 38 * a);
      EXPECT_TRUE(a < c.new_arrays ? now : before) << "array " << a + 1;
    }
    EXPECT_EQ(b.pager.timing_violations(), 0u);
  }
}

}  // namespace
}  // namespace k55
