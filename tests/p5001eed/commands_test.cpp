// The PCF5001 programmer's commands: write with verification, read, exit,
// the power error, and keys typed while a command runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/scripted_console.h"
#include "link/clock.h"
#include "p5001eed/p5001eed.h"
#include "pager/virtual_pager.h"
#include "programme/system.h"
#include "support/rig.h"

namespace k55 {
namespace {

using test::Rig;

// Drives the PCF5001 programmer by key words and checks the screen, the editor's cells and the
// virtual pager's memory against each other. A test usually seeds a memory, calls start5001, feeds
// keys, then compares what the chip holds with what is shown. Faults given to the Rig make the
// chip refuse writes, be absent or lack power. The type-ahead tests call p5001eedi_key directly,
// so a queued key stays waiting until keys5001 runs the queue.
const std::string kLegend = "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT";
const std::string kZeros(38, '0');
// The arrays lie end to end, 38 cells apart: 128 + 38 = 166 and 166 + 38 = 204. The index counts
// from 0, while the steps in the pager's log number the arrays from 1.
constexpr int kArrayAt[3] = {128, 166, 204};

std::string digits(const Cells& cells) {
  std::string s;
  for (uint8_t c : cells) s += static_cast<char>('0' + c);
  return s;
}

std::string stored(const pager::Memory& m, int array) {
  std::string s;
  for (int i = 0; i < 38; ++i) s += static_cast<char>('0' + m[kArrayAt[array] + i]);
  return s;
}

// Columns 25 to 62 inclusive are 38 characters, one for each cell, so the result compares directly
// with stored() and digits().
std::string shown(const Rig& r, int array) {
  return r.text(11 + array, 25, 62);
}

// Only the 114 array cells change. The rest stays as shipped, so comparing whole memories also
// catches a write that strays outside the arrays.
pager::Memory with_arrays(uint8_t cell) {
  pager::Memory m = pager::as_shipped();
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < 38; ++i) m[kArrayAt[a] + i] = cell;
  }
  return m;
}

bool screen_blank(const Rig& r) {
  for (int row = 1; row <= 25; ++row) {
    if (r.text(row) != std::string(80, ' ')) return false;
  }
  return true;
}

// Array 1 "1011...", array 2 bit 4, array 3 bit 37; ends on bit 0 of array 3.
void type_pattern(Rig& r) {
  // The four digits leave the cursor on bit 4. Down keeps the bit, so the next 1 lands on bit 4 of
  // array 2 and moves on to bit 5, where the second Down enters array 3.
  r.keys5001({key::One, key::Zero, key::One, key::One, key::Down, key::One, key::Down});
  // Six steps left from bit 5 go 4, 3, 2, 1, 0 and wrap to 37. The keypad 1 sets that cell and
  // wraps the cursor to bit 0.
  r.keys5001({key::Left, key::Left, key::Left, key::Left, key::Left, key::Left, key::PadOne});
}

const std::string kPattern1 = "1011" + std::string(34, '0');
const std::string kPattern2 = "00001" + std::string(33, '0');
const std::string kPattern3 = std::string(37, '0') + "1";

TEST(P5001Transfer, WriteStoresTheCellsAndAFreshReadShowsThem) {
  // The chip starts with all ones, so the zeros of the pattern have to be written too; a write
  // that only set ones would fail here.
  Rig writer(with_arrays(1));
  writer.start5001();
  type_pattern(writer);
  writer.keys5001({key::F1});
  EXPECT_EQ(writer.text(15, 16, 30), "Verifying...ok!");
  EXPECT_EQ(stored(writer.pager.memory(), 0), kPattern1);
  EXPECT_EQ(stored(writer.pager.memory(), 1), kPattern2);
  EXPECT_EQ(stored(writer.pager.memory(), 2), kPattern3);
  EXPECT_EQ(digits(writer.sys.img.warray1), kPattern1);
  EXPECT_EQ(digits(writer.sys.img.rarray3), kPattern3);
  // No redraw; the cursor waits behind the result, and the next key brings it
  // back to the cell it was on.
  EXPECT_EQ(shown(writer, 0), kPattern1);
  // The message starts in column 16 and "Verifying...ok!" is 15 characters long, so the cursor
  // rests in column 31.
  EXPECT_EQ(writer.cursor_col(), 31);
  EXPECT_EQ(writer.cursor_row(), 15);
  writer.keys5001({key::Up});
  EXPECT_EQ(writer.sys.ed.xmode, 0);
  // Still array 3: the Up was used up by clearing the result. Had it moved the cursor, ymode would
  // be 1.
  EXPECT_EQ(writer.sys.ed.ymode, 2);
  EXPECT_EQ(writer.cursor_col(), 25);
  EXPECT_EQ(writer.cursor_row(), 13);

  // The second rig shares only the stored memory with the first. Its own cells start at zero, so
  // the pattern it shows must come from the read.
  Rig reader(writer.pager.memory());
  reader.start5001();
  // Moves off bit 0 of array 1 first, so that the zeros expected in xmode and ymode below show
  // that a read resets the position.
  reader.keys5001({key::Right, key::Down, key::F2});
  EXPECT_EQ(reader.text(15, 16, 38), "Read from PCF5001...ok!");
  EXPECT_EQ(shown(reader, 0), kPattern1);
  EXPECT_EQ(shown(reader, 1), kPattern2);
  EXPECT_EQ(shown(reader, 2), kPattern3);
  EXPECT_EQ(digits(reader.sys.img.rarray2), kPattern2);
  EXPECT_EQ(reader.sys.ed.xmode, 0);
  EXPECT_EQ(reader.sys.ed.ymode, 0);
  EXPECT_EQ(reader.cursor_col(), 25);
  EXPECT_EQ(reader.cursor_row(), 11);
  EXPECT_EQ(reader.pager.memory(), writer.pager.memory());
  EXPECT_EQ(writer.pager.timing_violations(), 0u);
  EXPECT_EQ(reader.pager.timing_violations(), 0u);
}

TEST(P5001Transfer, WritingAllZerosClearsEveryStoredCell) {
  Rig r(with_arrays(1));
  r.start5001();
  r.keys5001({key::F1});
  EXPECT_EQ(r.text(15, 16, 30), "Verifying...ok!");
  for (int a = 0; a < 3; ++a) EXPECT_EQ(stored(r.pager.memory(), a), kZeros) << a;
}

TEST(P5001Transfer, FailedWriteKeepsTheEditsSoThatARetrySendsThemAgain) {
  pager::Memory m = with_arrays(0);
  // A 1 on the chip that the editor has not seen. It tells the edits, where this cell is 0, from
  // the chip's content, which the final read brings in.
  m[kArrayAt[1] + 3] = 1;
  Rig r(m, pager::Faults{.readonly5001 = true});
  r.start5001();
  r.keys5001({key::One, key::F1});
  EXPECT_EQ(r.text(15, 16, 32), "Verifying...fail!");
  EXPECT_EQ(r.pager.memory(), m);
  const std::string edited = "1" + std::string(37, '0');
  // The read-back found other values, yet the edited cells stay as typed; otherwise the retry
  // would have nothing left to send.
  EXPECT_EQ(digits(r.sys.img.rarray1), edited);
  EXPECT_EQ(digits(r.sys.img.rarray2), kZeros);
  EXPECT_EQ(shown(r, 0), edited);
  EXPECT_EQ(shown(r, 1), kZeros);
  // The next key only brings back the legend; a retry fails again while the
  // chip takes nothing.
  r.keys5001({key::Space});
  EXPECT_EQ(r.text(15, 16, 66), kLegend);
  // Bit 1, where typing the 1 left the cursor. The Space was not taken as a toggle.
  EXPECT_EQ(r.cursor_col(), 26);
  EXPECT_EQ(r.cursor_row(), 11);
  EXPECT_EQ(r.sys.ed.work, Work::Navigation);
  r.keys5001({key::F1});
  EXPECT_EQ(r.text(15, 16, 32), "Verifying...fail!");
  EXPECT_EQ(digits(r.sys.img.warray1), edited);
  // A read shows what the chip holds.
  r.keys5001({key::Space, key::F2});
  EXPECT_EQ(shown(r, 0), kZeros);
  EXPECT_EQ(shown(r, 1), "0001" + std::string(34, '0'));
}

TEST(P5001Transfer, WriteFailsWhenAnyOneArrayDidNotTake) {
  for (int array = 0; array < 3; ++array) {
    SCOPED_TRACE(array);
    Rig r(with_arrays(0), pager::Faults{.readonly5001 = true});
    r.start5001();
    for (int i = 0; i < array; ++i) r.keys5001({key::Down});
    // Left from bit 0 wraps to bit 37, so the only mismatch is the last cell of one array. A
    // comparison that stopped early or skipped an array would answer ok.
    r.keys5001({key::Left, key::One, key::F1});
    EXPECT_EQ(r.text(15, 16, 32), "Verifying...fail!");
  }
}

TEST(P5001Transfer, WriteToAnAbsentChipFails) {
  Rig r(pager::as_shipped(), pager::Faults{.no5001 = true});
  r.start5001();
  type_pattern(r);
  r.keys5001({key::F1});
  EXPECT_EQ(r.text(15, 16, 32), "Verifying...fail!");
  // Nothing stored, and the pattern is still there to be sent again.
  EXPECT_EQ(r.pager.memory(), pager::as_shipped());
  EXPECT_EQ(digits(r.sys.img.rarray1), kPattern1);
}

// Each command resets the decoder once, then one frame per array in order.
TEST(P5001Transfer, EachCommandResetsTheDecoderBeforeItsFrames) {
  using pager::Event;
  using pager::Step;
  const std::vector<Step> read = {
      {Event::reset}, {Event::frame_read, 1}, {Event::frame_read, 2}, {Event::frame_read, 3}};
  std::vector<Step> write = {{Event::reset}};
  for (int a = 1; a <= 3; ++a) {
    write.push_back({Event::frame_write, a});
    write.push_back({Event::array_stored, a});
  }
  // Verification is the read command's three frames without its leading reset, since the decoder
  // is reset once per command. A write thus logs 1 + 6 + 3 = 10 steps, a read 4.
  write.insert(write.end(), read.begin() + 1, read.end());
  for (const auto& [command, expected] : {std::pair{key::F1, write}, std::pair{key::F2, read}}) {
    SCOPED_TRACE(command);
    Rig r;
    r.start5001();
    // Drops what the start logged, so that only the command's own steps are compared.
    r.pager.clear_log();
    r.keys5001({command});
    EXPECT_EQ(r.pager.log().steps(), expected);
  }
}

TEST(P5001Transfer, KeyAfterAResultOnlyBringsBackTheLegend) {
  for (uint16_t command : {key::F1, key::F2}) {
    SCOPED_TRACE(command);
    Rig r;
    r.start5001();
    r.keys5001({key::Right, key::Right, command});
    // Two Rights from column 25 give 27, which a write leaves alone.
    int col = command == key::F1 ? 27 : 25;  // a read puts the cursor on bit 0
    r.keys5001({key::Right});
    EXPECT_EQ(r.text(15, 2, 78), std::string(14, ' ') + kLegend + std::string(12, ' '));
    EXPECT_EQ(r.cursor_col(), col);
    EXPECT_EQ(r.cursor_row(), 11);
    EXPECT_EQ(r.sys.ed.work, Work::Navigation);
    // The second Right does move, which shows that only one key is spent on the result.
    r.keys5001({key::Right});
    EXPECT_EQ(r.cursor_col(), col + 1);
  }
}

TEST(P5001Transfer, NoPowerSendsNothingAndTheNextKeyEndsTheMode) {
  for (uint16_t command : {key::F1, key::F2}) {
    SCOPED_TRACE(command);
    // The chip holds ones while the editor starts with zeros, so either command would leave a
    // trace if it got through: a write in the memory, a read in rarray1.
    pager::Memory m = with_arrays(1);
    Rig r(m, pager::Faults{.nopower = true});
    r.start5001();
    r.keys5001({key::One, command});
    EXPECT_EQ(r.text(15, 16, 37), "No power supply error!");
    EXPECT_EQ(r.pager.memory(), m);
    EXPECT_EQ(digits(r.sys.img.rarray1), "1" + std::string(37, '0'));
    EXPECT_FALSE(r.ended());
    r.keys5001({key::Right});
    EXPECT_TRUE(r.ended());
    EXPECT_TRUE(screen_blank(r));
  }
}

TEST(P5001Exit, AnswersToTheExitQuestion) {
  struct Case {
    uint16_t answer;
    bool ends;
  };
  // The high byte is the scan code and the low byte the character: 0x1579 is scan code 0x15 with
  // 0x79, 'y'. The refused 0x2C59 shows that the character alone does not decide.
  const Case cases[] = {
      {key::Y, true},    {0x1579, true},  // y, folded to Y
      {0x2C59, false},                    // a Y with another scan code
      {0x314E, false},                    // N
      {key::Esc, false}, {key::F1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Rig r(with_arrays(1));
    r.start5001();
    r.keys5001({key::Right, key::Esc});
    EXPECT_EQ(r.text(15, 16, 26), "Exit? (Y/N)");
    EXPECT_FALSE(r.ended());
    r.keys5001({c.answer});
    EXPECT_EQ(r.ended(), c.ends);
    if (c.ends) {
      EXPECT_TRUE(screen_blank(r));
    } else {
      // Editing again, the key not acted on: no write, no new question.
      EXPECT_EQ(r.text(15, 16, 66), kLegend);
      EXPECT_EQ(r.sys.ed.work, Work::Navigation);
      EXPECT_EQ(r.cursor_col(), 26);
      EXPECT_EQ(r.cursor_row(), 11);
      // Had F1 been acted on as an answer, the editor's zeros would have replaced these ones.
      EXPECT_EQ(stored(r.pager.memory(), 0), std::string(38, '1'));
    }
  }
}

TEST(P5001Exit, WholeRunReturnsOnceTheOperatorHasLeft) {
  Rig r;
  // Everything is queued beforehand because p5001eedi returns only after the exit: type a 1, ask,
  // decline with N, ask again, accept with y. An empty queue afterwards shows that each word was
  // taken.
  r.con.press({key::One, key::Esc, 0x314E, key::Esc, 0x1579});
  p5001eedi(r.sys);
  EXPECT_TRUE(r.ended());
  EXPECT_EQ(r.con.keys_left(), 0u);
  EXPECT_TRUE(screen_blank(r));
}

// Keys typed while the programme is busy wait for it; no message drops them.
TEST(P5001TypeAhead, KeyTypedDuringACommandIsTheNextKeyHandled) {
  struct Case {
    uint16_t command;
    uint16_t typed;
    bool ends;
  };
  const Case cases[] = {
      {key::F1, key::Right, false},
      {key::F2, key::Right, false},
      {key::Esc, key::Y, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Rig r;
    r.start5001();
    r.con.type_ahead(c.typed);
    // Handles the command alone and leaves the queue untouched, so the count below shows whether
    // the command or its message swallowed the typed key.
    p5001eedi_key(r.sys, c.command);
    ASSERT_EQ(r.con.keys_left(), 1u);
    // An empty list adds no keys and just runs those waiting. After F1 or F2 the Right only clears
    // the result, so xmode stays 0; after Esc the Y answers the question.
    r.keys5001({});
    EXPECT_EQ(r.ended(), c.ends);
    if (!c.ends) {
      EXPECT_EQ(r.text(15, 16, 66), kLegend);
      EXPECT_EQ(r.sys.ed.xmode, 0);
    }
  }
}

TEST(P5001TypeAhead, KeyTypedBeforeTheStartIsKept) {
  Rig r;
  r.con.type_ahead(key::Right);
  r.start5001();
  ASSERT_EQ(r.con.keys_left(), 1u);
  r.keys5001({});
  EXPECT_EQ(r.cursor_col(), 26);
}

// Records what the terminal would show each time the screen is presented,
// beside what the pager holds and how many arrays it has been asked for.
class PresentingConsole : public ScriptedConsole {
 public:
  void present() override {
    // Index 15 is column 16, where messages start. The 22 characters include the blanks behind the
    // text: "Write to PCF5001..." has 19 and is followed by 3.
    shown.push_back(screen().row_text(15).substr(15, 22));
    stored.push_back(pager->memory());
    const std::vector<pager::Step> steps = pager->log().steps();
    reads.push_back(std::count_if(steps.begin(), steps.end(), [](const pager::Step& s) {
      return s.event == pager::Event::frame_read;
    }));
  }
  // Not owned, and it must be set before the first present(), which reads through it. The three
  // lists below grow together, so one index picks the same moment in each.
  const pager::VirtualPager* pager = nullptr;
  std::vector<std::string> shown;
  std::vector<pager::Memory> stored;
  std::vector<long> reads;
};

TEST(P5001TypeAhead, ProgressIsPresentedBeforeTheLinkWorks) {
  PresentingConsole con;
  VirtualClock clock;
  pager::Memory m = with_arrays(1);
  pager::VirtualPager pager(clock, m);
  con.pager = &pager;
  System sys(con, Link{pager, clock});
  p5001eedi_start(sys);
  p5001eedi_key(sys, key::F1);
  ASSERT_GE(con.shown.size(), 1u);
  // The list is not cleared after the start, so being first also means that the start itself
  // presented nothing.
  EXPECT_EQ(con.shown.front(), "Write to PCF5001...   ");
  EXPECT_EQ(con.stored.front(), m);
  // Between the write and the read-back.
  const auto verifying =
      std::find(con.shown.begin(), con.shown.end(), "Verifying..." + std::string(10, ' '));
  ASSERT_NE(verifying, con.shown.end());
  const auto at = verifying - con.shown.begin();
  // When "Verifying..." appears, all ones have already been replaced by zeros and no read frame
  // has gone out yet.
  EXPECT_EQ(con.stored[at], with_arrays(0));
  EXPECT_EQ(con.reads[at], 0);
  con.shown.clear();
  // Spent on clearing the write's result; without it the F2 would be swallowed instead of starting
  // a read.
  p5001eedi_key(sys, key::Right);
  p5001eedi_key(sys, key::F2);
  ASSERT_GE(con.shown.size(), 1u);
  EXPECT_EQ(con.shown.front(), "Read from PCF5001...  ");
}

}  // namespace
}  // namespace k55
