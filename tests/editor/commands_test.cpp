// The five commands, each driven through the key loop against the virtual
// pager and a scratch directory.
#include "editor/commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "files/scratch.h"
#include "model/layout.h"
#include "support/mode_print.h"
#include "support/rig.h"

namespace k55::test {
namespace {

namespace fs = std::filesystem;

// The message line, row 24 columns 2 to 78, as it shows `text`.
std::string line(const std::string& text) {
  // Takes at most 77 characters: the subtraction is unsigned, and a longer text would ask for a
  // huge string and throw.
  return text + std::string(77 - text.size(), ' ');
}
std::string msgline(const Rig& r) {
  return r.text(24, 2, 78);
}
// The line shown while no command runs; seeing it again means the command is over.
const std::string kBar =
    line(" [SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT");

// Byte 127 made the complement of the sum of bytes 0 to 126.
void seal(pager::Memory& m) {
  // Sums modulo 256: bytes adding up to 0x1234 leave 0x34, whose complement 0xCB goes into byte
  // 127, so that all 128 bytes add up to 0xFF.
  uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + m[i]);
  m[127] = static_cast<uint8_t>(~sum);
}

// Lays the 128 image bytes and the three arrays end to end, in the order of the pager's memory and
// of a saved file, so that one comparison covers all four parts.
Bytes write_side(const Rig& r) {
  const Images& img = r.sys.img;
  Bytes b(img.databufout.begin(), img.databufout.end());
  for (const Cells* c : {&img.warray1, &img.warray2, &img.warray3})
    b.insert(b.end(), c->begin(), c->end());
  return b;
}

// The same layout for the read side. Tests take it before and after a command to show that nothing
// in it moved.
Bytes read_side(const Rig& r) {
  const Images& img = r.sys.img;
  Bytes b(img.databufin.begin(), img.databufin.end());
  for (const Cells* c : {&img.rarray1, &img.rarray2, &img.rarray3})
    b.insert(b.end(), c->begin(), c->end());
  return b;
}

Bytes bytes(const pager::Memory& m) {
  return Bytes(m.begin(), m.end());
}

// A read side that no read or load of these tests produces. Cells stay 0 or
// 1, and cells 25 to 35 of array 3, which the encoder carries into the write
// side, hold what the pager holds, so that a write changes only what the
// record says.
void mark_read_side(Rig& r) {
  Images& img = r.sys.img;
  // XOR with a constant gives 128 different bytes, so a byte out of place shows as well as a
  // changed one.
  for (int i = 0; i < 128; ++i) img.databufin[i] = static_cast<uint8_t>(i ^ 0x5A);
  const pager::Memory shipped = pager::as_shipped();
  for (int i = 0; i < 38; ++i) {
    img.rarray1[i] = i % 2;
    img.rarray2[i] = (i / 2) % 2;
    // Array 3 starts at 128 + 38 + 38 = 204 in the pager's memory. The other cells repeat every 2,
    // 4 and 6 places in arrays 1, 2 and 3, which keeps the arrays apart.
    img.rarray3[i] = i >= 25 && i <= 35 ? shipped[204 + i] : (i / 3) % 2;
  }
}

// A sound pager image whose folder 0 title reads 12345678.
pager::Memory titled() {
  pager::Memory m = pager::as_shipped();
  // Two digits go into a byte, so the eight of the title fill bytes 64 to 67.
  m[64] = 0x12;
  m[65] = 0x34;
  m[66] = 0x56;
  m[67] = 0x78;
  // The title bytes changed the sum; without a new byte 127 a read would stop at the checksum
  // question.
  seal(m);
  return m;
}

std::string title0(const Rig& r) {
  return r.text(14, 17, 24);
}

class Commands : public ScratchDir {
 protected:
  // Starts the rig with the cursor on the pager number of address 2, so that
  // a command that keeps the cursor can be told from one that resets it.
  void start(Rig& r) {
    r.start();
    r.keys({key::Right});
    ASSERT_EQ(r.cursor_col(), 33);
  }
  // Says that the key loop is back in navigation with the usual bar. Column 33 means the command
  // kept the cursor, column 17 that it went back to address 1.
  static void expect_back_on_field(const Rig& r, int col, int row) {
    EXPECT_EQ(r.sys.ed.work, Work::Navigation);
    EXPECT_EQ(msgline(r), kBar);
    EXPECT_EQ(r.cursor_col(), col);
    EXPECT_EQ(r.cursor_row(), row);
  }
};

TEST_F(Commands, ExitAsksAndEndsOnlyOnY) {
  Rig r;
  start(r);
  r.keys({key::Esc});
  EXPECT_EQ(msgline(r), line(" Exit? (Y/N)"));
  r.type("n");
  EXPECT_FALSE(r.ended());
  expect_back_on_field(r, 33, 5);

  r.keys({key::Esc});
  r.type("y");
  EXPECT_TRUE(r.ended());
  for (int row : {2, 5, 24}) EXPECT_EQ(r.text(row), std::string(80, ' '));
}

TEST_F(Commands, WriteSendsTheWriteSideAndVerifiesIt) {
  Rig r;
  start(r);
  // Marked first, so that a read-back stored in the read side would show.
  mark_read_side(r);
  const Bytes before = read_side(r);
  r.keys({key::F1});
  EXPECT_EQ(msgline(r), line(" Verifying...ok!"));
  EXPECT_EQ(r.attr(15, 24), 0x07);
  EXPECT_EQ(bytes(r.pager.memory()), write_side(r));
  EXPECT_EQ(read_side(r), before);
  // The key that clears the outcome is used up by that: the cursor does not go down.
  r.keys({key::Down});
  expect_back_on_field(r, 33, 5);
}

// Both transfers end with the bus given back and every line where it was.
TEST_F(Commands, TransfersLeaveTheLinesAsTheyFoundThem) {
  for (uint16_t command : {key::F1, key::F2}) {
    SCOPED_TRACE(command);
    Rig r;
    start(r);
    const LineLevels before = levels_of(r.pager);
    // Emptied after the start, so the entries found later are the command's own.
    r.pager.clear_log();
    r.keys({command});
    ASSERT_FALSE(r.pager.log().entries().empty());
    EXPECT_EQ(levels_of(r.pager), before);
  }
}

struct Mismatch {
  const char* what;
  pager::Faults faults;
  std::function<void(Record&)> change;  // so that the array concerned has new cells
};

// An array that refuses new cells reads back right as long as the new cells equal the old ones, so
// each of the array cases changes the record in a place its array holds.
const Mismatch kMismatches[] = {
    {"image not stored", {.eeprom_readonly = true}, [](Record&) {}},
    {"one bit read back wrong", {.flip = true}, [](Record&) {}},
    {"array 1 not stored",
     {.readonly5001 = true},
     [](Record& c) { std::strcpy(c.address[0].pn, "0000008"); }},
    {"array 2 not stored",
     {.readonly5001 = true},
     [](Record& c) { std::strcpy(c.address[2].pn, "0000016"); }},
    {"array 3 not stored", {.readonly5001 = true}, [](Record& c) { c.baudrate ^= 1; }},
};

TEST_F(Commands, WriteThatReadsBackDifferentlyFailsAndKeepsTheReadSide) {
  for (const Mismatch& m : kMismatches) {
    SCOPED_TRACE(m.what);
    Rig r(pager::as_shipped(), m.faults);
    start(r);
    m.change(r.sys.rec);
    mark_read_side(r);
    // Taken after the marking: the mismatching read-back must not replace any of it.
    const Bytes before = read_side(r);
    r.keys({key::F1});
    EXPECT_EQ(msgline(r), line(" Verifying...fail!"));
    EXPECT_EQ(read_side(r), before);
    r.keys({key::Up});
    expect_back_on_field(r, 33, 5);
  }
}

struct Refusal {
  const char* what;
  std::function<void(Record&)> setup;
  const char* message;
  int col;  // of the pager number the cursor lands on
};

const char* const kRange =
    " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)";
const char* const kSame = " Same address error!  Please re-enter the address.";
const char* const kFrames = " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!";

// Addresses 1 to 4 stand at columns 17, 33, 49 and 65. A number out of range sends the cursor to
// itself, a repeated number to the earlier of the two, and unlike frames to the first of the pair.
const Refusal kRefusals[] = {
    {"address 2 below the range", [](Record& c) { std::strcpy(c.address[1].pn, "0000007"); },
     kRange, 33},
    {"address 4 above the range", [](Record& c) { std::strcpy(c.address[3].pn, "9999999"); },
     kRange, 65},
    {"address 3 equals address 1", [](Record& c) { std::strcpy(c.address[2].pn, c.address[0].pn); },
     kSame, 17},
    {"address 4 equals address 2", [](Record& c) { std::strcpy(c.address[3].pn, c.address[1].pn); },
     kSame, 33},
    {"address 4 equals address 3", [](Record& c) { std::strcpy(c.address[3].pn, c.address[2].pn); },
     kSame, 49},
    {"frames of addresses 1 and 2", [](Record& c) { std::strcpy(c.address[1].pn, "2004009"); },
     kFrames, 17},
    {"frames of addresses 3 and 4", [](Record& c) { std::strcpy(c.address[3].pn, "2004025"); },
     kFrames, 49},
};

TEST_F(Commands, RefusedWriteShowsPageOneAndTheAddressAtFault) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.start();
    c.setup(r.sys.rec);
    // Leaves page one, so that the refusal has to bring it back before the cursor can stand on an
    // address.
    r.keys({key::PgDn});
    ASSERT_EQ(r.sys.ed.mode, Mode::HelloMsg);
    r.keys({key::F1});
    EXPECT_EQ(r.text(4, 3, 15), "Address     :");
    EXPECT_EQ(msgline(r), line(c.message));
    EXPECT_EQ(bytes(r.pager.memory()), bytes(pager::as_shipped()));
    // PgDn clears the message and nothing more: the mode stays Pn instead of moving on to the next
    // page.
    r.keys({key::PgDn});
    expect_back_on_field(r, c.col, 5);
    EXPECT_EQ(r.sys.ed.mode, Mode::Pn);
  }
}

TEST_F(Commands, RefusedSaveAsksForNoName) {
  Rig r;
  r.start();
  kRefusals[0].setup(r.sys.rec);
  r.keys({key::F3});
  EXPECT_EQ(msgline(r), line(kRange));
  // With a name prompt open this letter would become part of a name; here it clears the message.
  r.type("a");
  expect_back_on_field(r, 33, 5);
  EXPECT_TRUE(names().empty());
}

TEST_F(Commands, NoPowerEndsTheProgrammeAtTheNextKey) {
  for (uint16_t command : {key::F1, key::F2}) {
    SCOPED_TRACE(command);
    Rig r(pager::as_shipped(), pager::Faults{.nopower = true});
    start(r);
    mark_read_side(r);
    const Bytes before = read_side(r);
    r.keys({command});
    EXPECT_EQ(msgline(r), line(" No power supply error!"));
    EXPECT_FALSE(r.ended());
    EXPECT_EQ(read_side(r), before);
    EXPECT_EQ(bytes(r.pager.memory()), bytes(pager::as_shipped()));
    r.keys({key::Down});
    EXPECT_TRUE(r.ended());
    EXPECT_EQ(r.text(24), std::string(80, ' '));
  }
}

TEST_F(Commands, ReadDecodesASoundImage) {
  Rig r(titled());
  start(r);
  r.keys({key::F2});
  EXPECT_EQ(title0(r), "12345678");
  EXPECT_EQ(read_side(r), bytes(titled()));
  // A read puts the cursor back on address 1 at column 17, from column 33 where start() left it.
  expect_back_on_field(r, 17, 5);
}

struct Damage {
  const char* what;
  std::function<void(pager::Memory&)> apply;
  const char* question;
};

// The first two leave byte 127 or a fixed cell wrong and get the checksum question. The third is
// sealed again after the change, so the checksum holds and the value 5 gets as far as the range
// test.
const Damage kDamages[] = {
    {"wrong checksum", [](pager::Memory& m) { m[127] ^= 0x01; },
     " Checksum error! Continue? (Y/N)"},
    {"fixed cell 6 of array 3 cleared", [](pager::Memory& m) { m[204 + 6] = 0; },
     " Checksum error! Continue? (Y/N)"},
    {"contrast base out of range",
     [](pager::Memory& m) {
       m[33] = 5;
       seal(m);
     },
     " Data error! Continue? (Y/N)"},
};

TEST_F(Commands, ReadOfADamagedImageAsksAndNoKeepsEverything) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    pager::Memory m = titled();
    d.apply(m);
    Rig r(m);
    start(r);
    mark_read_side(r);
    const Bytes before = read_side(r);
    r.keys({key::F2});
    EXPECT_EQ(msgline(r), line(d.question));
    EXPECT_EQ(r.sys.ed.work, Work::Command);
    r.type("n");
    EXPECT_EQ(read_side(r), before);
    // Screen and record both keep the shipped title; the 12345678 that was read goes no further.
    EXPECT_EQ(title0(r), "C6E4F2B0");
    EXPECT_STREQ(r.sys.rec.pubbox[0].title, "C6E4F2B0");
    expect_back_on_field(r, 17, 5);
  }
}

TEST_F(Commands, ReadOfADamagedImageAnsweredYDecodesItCorrected) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    pager::Memory m = titled();
    // Order matters: 70 is sealed in, then the damage comes on top, so in the checksum cases the
    // out-of-range value is mended without a question of its own. The contrast damage puts 5 over
    // the 70, which ends as 43 too.
    m[33] = 70;  // above the contrast range: replaced by 43
    seal(m);
    d.apply(m);
    Rig r(m);
    start(r);
    r.keys({key::F2});
    EXPECT_EQ(msgline(r), line(d.question));
    r.type("y");
    EXPECT_EQ(title0(r), "12345678");
    EXPECT_STREQ(r.sys.rec.lcdcontbase, "43");
    // The mended image is what the read side keeps, not the bytes as the pager sent them.
    EXPECT_EQ(r.sys.img.databufin[33], 43);
    expect_back_on_field(r, 17, 5);
  }
}

TEST_F(Commands, WriteWithUnsoundFoldersAsksFirst) {
  Rig r;
  start(r);
  std::strcpy(r.sys.rec.pubbox[0].length, "95");  // 95 + 11 x 1 is above 100
  const std::string question =
      " Pub. folder data is input incorrectly! Autocorrect & write to pager? (Y/N)";
  r.keys({key::F1});
  EXPECT_EQ(msgline(r), line(question));
  r.type("n");
  expect_back_on_field(r, 33, 5);
  EXPECT_STREQ(r.sys.rec.pubbox[0].length, "95");
  EXPECT_EQ(bytes(r.pager.memory()), bytes(pager::as_shipped()));

  r.keys({key::F1});
  r.type("y");
  EXPECT_EQ(msgline(r), line(" Verifying...ok!"));
  // 95 for folder 0 and 1 for each of folders 1 to 5 make 100, so folder 6 is the first without
  // room.
  EXPECT_EQ(r.sys.rec.pubbox[5].active, 0);
  EXPECT_EQ(r.sys.rec.pubbox[6].active, 1);
  EXPECT_EQ(bytes(r.pager.memory()), write_side(r));
}

TEST_F(Commands, SaveWithUnsoundFoldersAsksFirst) {
  Rig r;
  start(r);
  std::strcpy(r.sys.rec.pubbox[0].length, "95");
  r.keys({key::F3});
  EXPECT_EQ(msgline(r),
            line(" Pub. folder data is input incorrectly! Autocorrect & save to file? (Y/N)"));
  r.type("n");
  expect_back_on_field(r, 33, 5);

  r.keys({key::F3});
  r.type("y");
  // The question comes before the name prompt, so the folders are settled by the time a name is
  // asked for.
  EXPECT_EQ(msgline(r), line(" Save config. to file.  Filename: "));
  r.type("abc");
  r.keys({key::Enter});
  EXPECT_EQ(msgline(r), line(" Saving to file... ok!"));
  EXPECT_EQ(r.sys.rec.pubbox[6].active, 1);
  EXPECT_EQ(read("ABC"), write_side(r));
}

TEST_F(Commands, SaveUnderANewName) {
  Rig r;
  start(r);
  r.keys({key::F3});
  EXPECT_EQ(msgline(r), line(" Save config. to file.  Filename: "));
  // The prompt is 34 characters from column 2 on, so the name starts at column 36.
  EXPECT_EQ(r.cursor_col(), 36);
  EXPECT_EQ(r.cursor_row(), 24);
  r.type("abc");
  EXPECT_EQ(r.text(24, 36, 38), "ABC");
  EXPECT_EQ(r.attr(36, 24), 0x0E);
  EXPECT_EQ(r.cursor_col(), 39);
  r.keys({key::Enter});
  EXPECT_EQ(msgline(r), line(" Saving to file... ok!"));
  EXPECT_EQ(read("ABC"), write_side(r));
  // One name in the folder also shows that no temporary file stays behind.
  EXPECT_EQ(names(), std::set<std::string>{"ABC"});
  r.keys({key::Enter});
  expect_back_on_field(r, 33, 5);
}

// Right after the start the record is the shipped pager's, fixed cells of
// array 3 included, and it loads back with no question.
TEST_F(Commands, SaveThenLoadComesBackWhole) {
  Rig r;
  start(r);
  r.keys({key::F3});
  r.type("abc");
  r.keys({key::Enter});
  EXPECT_EQ(read("ABC"), bytes(pager::as_shipped()));
  // Enter clears the save message first, since the key pressed at an outcome starts nothing
  // itself.
  r.keys({key::Enter, key::F4});
  r.type("abc");
  r.keys({key::Enter});
  EXPECT_EQ(read_side(r), bytes(pager::as_shipped()));
  expect_back_on_field(r, 17, 5);
}

TEST_F(Commands, SaveOverAnExistingNameAsks) {
  // Five bytes of 0x55 match no configuration, so any overwriting shows.
  const Bytes old(5, 0x55);
  write("ABC", old);
  Rig r;
  start(r);
  r.keys({key::F3});
  r.type("abc");
  r.keys({key::Enter});
  EXPECT_EQ(msgline(r), line(" File exist! Overwrite? (Y/N)"));
  r.type("n");
  expect_back_on_field(r, 33, 5);
  EXPECT_EQ(read("ABC"), old);

  r.keys({key::F3});
  r.type("abc");
  r.keys({key::Enter});
  r.type("y");
  EXPECT_EQ(msgline(r), line(" Saving to file... ok!"));
  EXPECT_EQ(read("ABC"), write_side(r));
  EXPECT_EQ(names(), std::set<std::string>{"ABC"});
}

TEST_F(Commands, SaveThatCannotWriteSaysSo) {
  ASSERT_TRUE(fs::exists("/proc/self")) << "a directory nobody can create files in";
  fs::create_symlink("/proc", "RO");
  for (const char* name : {"", "nodir/abc", "ro/abc"}) {
    SCOPED_TRACE(name);
    Rig r;
    start(r);
    r.keys({key::F3});
    r.type(name);
    r.keys({key::Enter});
    EXPECT_EQ(msgline(r), line(" Saving to file... write file error!"));
    // A failed save leaves no file, not even an empty one; the link is what the test put there.
    EXPECT_EQ(names(), std::set<std::string>{"RO"});
    r.keys({key::Enter});
    expect_back_on_field(r, 33, 5);
  }
}

TEST_F(Commands, SaveOnAFullDiskSaysSoAndKeepsTheOldFile) {
  const Bytes old(kConfigBytes, 0x55);
  write("ABC", old);
  Rig r;
  start(r);
  r.keys({key::F3});
  r.type("abc");
  r.keys({key::Enter});
  {
    // The object lives until the closing brace, so it spans the write set off by y and not the
    // checks below.
    FileSizeLimit limit(100);
    r.type("y");
  }
  EXPECT_EQ(msgline(r), line(" Saving to file... write file error!"));
  // The old file is whole, so the new bytes cannot have been written over it in place.
  EXPECT_EQ(read("ABC"), old);
  EXPECT_EQ(names(), std::set<std::string>{"ABC"});
}

TEST_F(Commands, TheFortyThirdCharacterOverwritesTheFirst) {
  const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEF";
  ASSERT_EQ(typed.size(), 42u);
  Rig r;
  start(r);
  r.keys({key::F3});
  r.type(typed.c_str());
  EXPECT_EQ(r.cursor_col(), 36) << "the wrap brings the cursor back to the first position";
  r.type("z");
  const std::string name = "Z" + typed.substr(1);
  EXPECT_EQ(std::string(r.sys.ed.filename), name);
  EXPECT_EQ(r.text(24, 36, 77), name);
  // Z replaced A in column 36 and the cursor moved one on; the other 41 characters stay, as
  // columns 36 to 77 show.
  EXPECT_EQ(r.cursor_col(), 37);
  r.keys({key::Enter});
  EXPECT_EQ(msgline(r), line(" Saving to file... ok!"));
  EXPECT_EQ(names(), std::set<std::string>{name});
}

TEST_F(Commands, NameKeysMoveWithoutErasingAndTheNameEndsAtAGap) {
  Rig r;
  start(r);
  r.keys({key::F3});
  r.type("abc");
  // From column 39 two steps back lead to 37, the B, which x then replaces: typing overwrites and
  // does not insert.
  r.keys({key::Left, key::Left});
  EXPECT_EQ(r.cursor_col(), 37);
  r.type("x");
  EXPECT_EQ(r.text(24, 36, 38), "AXC");
  EXPECT_EQ(r.cursor_col(), 38);
  r.keys({key::Backspace, key::Backspace});
  EXPECT_EQ(r.cursor_col(), 36);
  r.keys({key::Backspace});
  EXPECT_EQ(r.cursor_col(), 77) << "from the first position back to the 42nd";
  r.keys({key::Right});
  EXPECT_EQ(r.cursor_col(), 36);
  // Four steps from column 36 lead to 40, leaving column 39 blank.
  r.keys({key::Right, key::Right, key::Right, key::Right});
  r.type("e");  // after a gap at position 3
  EXPECT_EQ(r.text(24, 36, 40), "AXC E");
  // The screen keeps the E, but the name ends at the first blank.
  EXPECT_STREQ(r.sys.ed.filename, "AXC");
  r.keys({key::Enter});
  EXPECT_EQ(msgline(r), line(" Saving to file... ok!"));
  EXPECT_EQ(names(), std::set<std::string>{"AXC"});
}

TEST_F(Commands, EscAtANamePromptTouchesNothing) {
  for (uint16_t command : {key::F3, key::F4}) {
    SCOPED_TRACE(command);
    // The file bears the name about to be typed, so a save or a load that went ahead in spite of
    // Esc would show.
    write("ABC", bytes(titled()));
    Rig r;
    start(r);
    mark_read_side(r);
    const Bytes before = read_side(r);
    r.keys({command});
    r.type("abc");
    r.keys({key::Esc});
    expect_back_on_field(r, 33, 5);
    EXPECT_EQ(read("ABC"), bytes(titled()));
    EXPECT_EQ(read_side(r), before);
    EXPECT_EQ(names(), std::set<std::string>{"ABC"});
  }
}

// A folder or a FIFO cannot be overwritten or loaded, and never holds the
// programme up.
TEST_F(Commands, SaveOrLoadOfAFolderOrAFifoSaysSoAtOnce) {
  fs::create_directory("DIR");
  // Opening a FIFO with no partner at its other end normally blocks, so a plain open would hang
  // this test.
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  for (const char* name : {"dir", "fifo"}) {
    SCOPED_TRACE(name);
    Rig r;
    start(r);
    r.keys({key::F3});
    r.type(name);
    r.keys({key::Enter});
    EXPECT_EQ(msgline(r), line(" Saving to file... write file error!"));
    r.keys({key::Enter, key::F4});
    r.type(name);
    r.keys({key::Enter});
    EXPECT_EQ(msgline(r), line(" Loading file... load file error!"));
  }
  EXPECT_EQ(names(), (std::set<std::string>{"DIR", "FIFO"}));
}

TEST_F(Commands, LoadOfAMissingFileSaysSo) {
  Rig r;
  start(r);
  mark_read_side(r);
  const Bytes before = read_side(r);
  r.keys({key::F4});
  EXPECT_EQ(msgline(r), line(" Load file to config.   Filename: "));
  EXPECT_EQ(r.cursor_col(), 36);
  r.type("nofile");
  r.keys({key::Enter});
  EXPECT_EQ(msgline(r), line(" Loading file... load file error!"));
  EXPECT_EQ(read_side(r), before);
  r.keys({key::Enter});
  // No image was loaded, so the cursor keeps column 33; a load that gets as far as a question
  // leaves it at 17.
  expect_back_on_field(r, 33, 5);
}

TEST_F(Commands, LoadDecodesAGoodFileAndIgnoresBytesBeyondIt) {
  for (size_t extra : {0u, 58u}) {
    SCOPED_TRACE(extra);
    Bytes file = bytes(titled());
    // 58 bytes of 0x33 follow the configuration; with them read_side still equals the first part
    // alone.
    file.resize(file.size() + extra, 0x33);
    write("CFG", file);
    Rig r;
    start(r);
    r.keys({key::F4});
    r.type("cfg");
    r.keys({key::Enter});
    EXPECT_EQ(title0(r), "12345678");
    EXPECT_EQ(read_side(r), bytes(titled()));
    expect_back_on_field(r, 17, 5);
  }
}

TEST_F(Commands, LoadOfADamagedOrShortFileAnsweredNKeepsTheReadSide) {
  Bytes damaged = bytes(titled());
  damaged[127] ^= 0x01;
  Bytes short_file = bytes(titled());
  // 100 bytes end before byte 127, so the checksum byte is missing and the load asks the same
  // question as for a wrong one.
  short_file.resize(100);
  for (const Bytes& file : {damaged, short_file}) {
    SCOPED_TRACE(file.size());
    write("CFG", file);
    Rig r;
    start(r);
    mark_read_side(r);
    const Bytes before = read_side(r);
    r.keys({key::F4});
    r.type("cfg");
    r.keys({key::Enter});
    EXPECT_EQ(msgline(r), line(" Checksum error! Continue? (Y/N)"));
    r.type("n");
    EXPECT_EQ(read_side(r), before);
    EXPECT_EQ(title0(r), "C6E4F2B0");
    expect_back_on_field(r, 17, 5);
  }
}

// A path typed at the prompt keeps its folders as typed; only the last part
// takes the capitals the screen shows, as a name of the current folder does.
TEST_F(Commands, TheFolderPartOfANameIsUsedAsTyped) {
  fs::create_directory("sub");
  const std::string absolute = (dir_ / "sub").string() + "/abs.cfg";
  // A longer path would wrap onto its own start in the 42-character name field.
  ASSERT_LE(absolute.size(), 42u);
  for (const std::string& typed : {std::string("sub/new.cfg"), absolute}) {
    SCOPED_TRACE(typed);
    Rig r;
    start(r);
    r.keys({key::F3});
    r.type(typed.c_str());
    std::string shown = typed;
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(r.text(24, 36, 35 + static_cast<int>(typed.size())), shown);
    r.keys({key::Enter});
    EXPECT_EQ(msgline(r), line(" Saving to file... ok!"));
  }
  EXPECT_EQ(read("sub/NEW.CFG"), bytes(pager::as_shipped()));
  EXPECT_EQ(read("sub/ABS.CFG"), bytes(pager::as_shipped()));
}

// k55tool saves names as the shell gives them: a load finds box.cfg when no
// BOX.CFG exists, as long as one file alone matches.
TEST_F(Commands, ALoadFindsTheOneFileThatMatchesRegardlessOfCase) {
  struct Case {
    std::vector<std::string> files;
    bool loads;
  };
  // An exact match with the capitals wins at once. Without one, two names that differ in case
  // alone leave the choice open and the load fails; boxcfg differs by more than case.
  const Case cases[] = {
      {{"box.cfg"}, true},
      {{"BOX.CFG", "box.cfg"}, true},  // the name as shown comes first
      {{"box.cfg", "Box.cfg"}, false},
      {{"boxcfg"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front() + (c.files.size() > 1 ? " +" : ""));
    for (const std::string& name : c.files) write(name, bytes(titled()));
    // The second file gets the shipped title, so the title on the screen tells which of the two
    // was loaded.
    if (c.files.size() > 1) write(c.files[1], bytes(pager::as_shipped()));
    Rig r;
    start(r);
    r.keys({key::F4});
    r.type("box.cfg");
    r.keys({key::Enter});
    if (c.loads) {
      EXPECT_EQ(title0(r), "12345678");
      expect_back_on_field(r, 17, 5);
    } else {
      EXPECT_EQ(msgline(r), line(" Loading file... load file error!"));
    }
    for (const std::string& name : c.files) fs::remove(name);
  }
}

// What keeps the edits when the pager has no power: it is told the
// configuration as a save would write it.
struct PowerWatch : CommandObserver {
  void transfer_begin(int, int) override {}
  void write_verified(const Images&) override {}
  void pager_read(const Images&) override {}
  void arrays_read(const Images&) override {}
  void power_lost(const Images& img, const std::string& why) override {
    kept = img;
    problem = why;
    ++told;
  }
  Images kept{};
  std::string problem;
  int told = 0;
};

TEST_F(Commands, NoPowerHandsOnTheEditsAsASaveWouldWriteThem) {
  // The first number is in range, the second below 0000008, so a save would refuse it.
  for (const char* pn : {"0000016", "0000001"}) {
    SCOPED_TRACE(pn);
    Rig r(pager::as_shipped(), pager::Faults{.nopower = true});
    PowerWatch watch;
    r.sys.observer = &watch;
    r.start();
    r.type(pn);
    r.keys({key::F1});
    EXPECT_EQ(watch.told, 0) << "told only when the programme ends";
    r.keys({key::Down});
    ASSERT_TRUE(r.ended());
    ASSERT_EQ(watch.told, 1);
    // The refusal text comes along as the reason, and there is no saved file to compare with.
    if (std::string(pn) == "0000001") {
      EXPECT_NE(watch.problem.find("Adr. input err!"), std::string::npos) << watch.problem;
      continue;
    }
    EXPECT_EQ(watch.problem, "");
    // The same record saved with F3 on a pager that has power.
    Rig saved;
    saved.start();
    saved.type(pn);
    saved.keys({key::F3});
    saved.type("cfg");
    saved.keys({key::Enter});
    ASSERT_EQ(msgline(saved), line(" Saving to file... ok!"));
    // The observer's image is laid out as file bytes and set against what F3 really wrote.
    const ConfigBytes kept = write_side_bytes(watch.kept);
    EXPECT_EQ(Bytes(kept.begin(), kept.end()), read("CFG"));
    // Guards against both sides holding the unedited configuration, which would make the
    // comparison above pass for nothing.
    EXPECT_NE(read("CFG"), bytes(pager::as_shipped()));
  }
}

}  // namespace
}  // namespace k55::test
