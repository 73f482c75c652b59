// read and write over the link, against the virtual pager and its faults.
#include "tool/pager_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "files/scratch.h"
#include "link/clock.h"
#include "link/link.h"
#include "pager/memory_file.h"
#include "tool_support.h"

namespace k55::test {
namespace {

// Runs the read and write commands against a simulated pager and checks the exit status, the
// messages, the files and the pager's memory afterwards. Some tests call the commands directly
// through the fixture, which wraps a pager object in a link, so that the test can inspect that
// object. Others run the tool with a pager memory file named in the environment. Faults given to
// the pager show how a failed transfer is told. Status 1 stands for a failed or refused transfer,
// 2 for a file that cannot be read or written or a setting that is not understood.
pager::Memory memory_of(const Bytes& bytes) {
  pager::Memory m{};
  std::copy(bytes.begin(), bytes.end(), m.begin());
  return m;
}

Bytes bytes_of(const pager::Memory& m) {
  return Bytes(m.begin(), m.end());
}

// Counts line changes without regard to which line moved, so a count of zero means that the link
// stayed still.
struct LineCount : LineObserver {
  void line_changed(Line, bool, uint64_t) override { ++changes; }
  int changes = 0;
};

// Holds the virtual clock that pager and link share, so a test must build its pager on this same
// clock. Captured streams stand in for the tool's output.
class TransferTest : public ToolTest {
 protected:
  // A configuration unlike the pager's, in the EEPROM and in every array.
  Bytes other() {
    // The changed file starts from the shipped image, so it differs from a fresh pager in the
    // settings named below and whatever moves with them, such as the checksum.
    write("in.bin", shipped());
    const Output o =
        run({"set", path("in.bin"), path("other.bin"), "hellomsg=0123456789ABCDEF0123456789AB",
             "baudrate=512", "address[0].pn=0000008", "address[3].pn=2004032"});
    EXPECT_EQ(o.status, 0) << o.err;
    return read("other.bin");
  }
  // The link lives for one call while the pager belongs to the caller, so several writes can go to
  // the same pager and its memory can be compared after each.
  Output write_to(pager::VirtualPager& pager, const std::string& file, bool force = false) {
    Link link{pager, clock_};
    std::ostringstream out;
    std::ostringstream err;
    Output o;
    o.status = write_command(link, file, force, {out, err});
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  Output read_from(pager::VirtualPager& pager, const std::string& file) {
    Link link{pager, clock_};
    std::ostringstream out;
    std::ostringstream err;
    Output o;
    // Backups go to a folder of the test's own, where their number can be counted.
    o.status = read_command(link, file, path("backups"), {out, err});
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  VirtualClock clock_;
};

TEST_F(TransferTest, WriteProgramsThePagerAndVerifies) {
  const Bytes file = other();
  pager::VirtualPager pager(clock_, pager::as_shipped());
  const Output o = write_to(pager, path("other.bin"));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Verifying...ok!"), std::string::npos) << o.err;
  // The success message alone would not prove the write; the memory itself is compared with the
  // file, and the pager must have seen no timing violation.
  EXPECT_EQ(bytes_of(pager.memory()), file);
  EXPECT_EQ(pager.timing_violations(), 0u);
}

TEST_F(TransferTest, AFailedWriteNamesTheFirstDifference) {
  const Bytes file = other();
  struct Case {
    const char* faults;
    const char* first;
  };
  // The expected bytes follow from the two images. The hello message begins 0x01 in the file and
  // 0xC7 in the shipped pager, so an EEPROM that takes no data differs at byte 0. Number 0000008
  // is stored as 8 / 8 = 1, whose highest of 18 bits is 0, where 2004000 / 8 = 250500 has a 1. The
  // flip fault shows as one changed bit, 0xCF against 0xCE.
  const Case cases[] = {
      {"nopower", "No power supply error!"},
      {"flip", "first difference: Message tone B (EEPROM byte 16): wrote 0xCF, read 0xCE"},
      {"eeprom-readonly", "first difference: Hello message (EEPROM byte 0): wrote 0x01, read 0xC7"},
      {"5001-readonly", "first difference: Address 1 PN (array 1 cell 1): wrote 0, read 1"},
      {"noeeprom", "hint: every EEPROM byte read as 0xFF: nothing answered"},
      {"no5001", "hint: every array cell read as 1: nothing answered on the PCF5001 lines"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto faults = pager::Faults::parse(c.faults, &error);
    // Stops at a fault name that does not parse, since the result is dereferenced on the next
    // line.
    ASSERT_TRUE(faults) << error;
    pager::VirtualPager pager(clock_, pager::as_shipped(), *faults);
    const Output o = write_to(pager, path("other.bin"));
    EXPECT_EQ(o.status, 1) << c.faults;
    EXPECT_NE(o.err.find(c.first), std::string::npos) << c.faults << "\n" << o.err;
  }
  // Without power nothing is sent at all.
  pager::VirtualPager unpowered(clock_, pager::as_shipped(), {.nopower = true});
  LineCount lines;
  unpowered.set_observer(&lines);
  // Counting starts after the observer is attached, so whatever attaching may report is not taken
  // for traffic of the write.
  lines.changes = 0;
  write_to(unpowered, path("other.bin"));
  EXPECT_EQ(lines.changes, 0);
  EXPECT_EQ(bytes_of(unpowered.memory()), shipped());
}

TEST_F(TransferTest, WriteRefusesAFileThatFailsTheCheckUnlessForced) {
  Bytes bad = shipped();
  bad[0] ^= 0x01;  // checksum now wrong
  write("bad.bin", bad);
  pager::VirtualPager pager(clock_, pager::as_shipped());
  const Output refused = write_to(pager, path("bad.bin"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("checksum: stored"), std::string::npos);
  // The refusal must come before anything is sent: the memory is still the shipped one. The forced
  // write below then goes to the same pager and stores the bad bytes as they are, without mending
  // the checksum.
  EXPECT_EQ(bytes_of(pager.memory()), shipped());
  const Output forced = write_to(pager, path("bad.bin"), true);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(bytes_of(pager.memory()), bad);
  EXPECT_EQ(write_to(pager, path("none.bin")).status, 2);
}

TEST_F(TransferTest, ReadKeepsTheFileAndABackup) {
  const Bytes file = other();
  pager::VirtualPager pager(clock_, memory_of(file));
  const Output o = read_from(pager, path("read.bin"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("read.bin"), file);
  std::vector<std::filesystem::path> backups;
  for (const auto& e : std::filesystem::directory_iterator(path("backups")))
    backups.push_back(e.path());
  // The test does not know the backup's name, so it lists the folder. Exactly one entry must be
  // there before the first is used.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].extension(), ".bin");
  EXPECT_EQ(read("backups/" + backups[0].filename().string()), file);
  EXPECT_NE(o.err.find("backup " + backups[0].string()), std::string::npos);
  EXPECT_EQ(o.err.find("note:"), std::string::npos) << "a sound read has nothing to note";
}

TEST_F(TransferTest, AReadOfNothingWritesNoFileButKeepsTheBackup) {
  struct Case {
    const char* faults;
    size_t backups;  // none without power: nothing was read
  };
  for (const Case& c : {Case{"nopower", 0}, Case{"noeeprom", 1}, Case{"no5001", 1}}) {
    // The cases share one scratch folder; without this the backup of one case would be counted in
    // the next.
    std::filesystem::remove_all(path("backups"));
    std::string error;
    pager::VirtualPager pager(clock_, pager::as_shipped(), *pager::Faults::parse(c.faults, &error));
    const Output o = read_from(pager, path("read.bin"));
    EXPECT_EQ(o.status, 1) << c.faults;
    EXPECT_FALSE(exists("read.bin")) << c.faults;
    size_t kept = 0;
    // A directory iterator throws on a folder that does not exist, and without power no backup
    // folder need be there.
    if (exists("backups"))
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path("backups")))
        ++kept;
    EXPECT_EQ(kept, c.backups) << c.faults << "\n" << o.err;
  }
}

TEST_F(TransferTest, ABadOutputPathNeverLosesTheRead) {
  const Bytes file = other();
  pager::VirtualPager pager(clock_, memory_of(file));
  const Output o = read_from(pager, path("no-such-folder/read.bin"));
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("k55tool: cannot write " + path("no-such-folder/read.bin") +
                       ": No such file or directory"),
            std::string::npos)
      << o.err;
  std::vector<std::filesystem::path> backups;
  for (const auto& e : std::filesystem::directory_iterator(path("backups")))
    backups.push_back(e.path());
  // The backup has to be complete although the requested file could not be created, so the data
  // read from the pager is still at hand after status 2.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(read("backups/" + backups[0].filename().string()), file);
}

TEST_F(TransferTest, AReadThatFailsTheCheckIsKeptAndNoted) {
  Bytes damaged = shipped();
  // Contrast values run from 8 to 63, so 99 is out of range and 43 is proposed in its place. The
  // note tells the correction, but the file keeps the 99 that was read.
  damaged[33] = 99;
  pager::VirtualPager pager(clock_, memory_of(damaged));
  const Output o = read_from(pager, path("read.bin"));
  EXPECT_EQ(o.status, 1) << "as check of the same file";
  EXPECT_EQ(read("read.bin"), damaged);
  EXPECT_NE(o.err.find("note: byte 33 (LCD contrast base) 99 -> 43"), std::string::npos) << o.err;
}

TEST_F(TransferTest, AReadThatFailsTheChecksumExitsOne) {
  // The memory itself is sound here; the fault alters what is read, so the stored checksum no
  // longer fits the data.
  pager::VirtualPager pager(clock_, pager::as_shipped(), {.flip = true});
  const Output o = read_from(pager, path("read.bin"));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("note: checksum"), std::string::npos) << o.err;
  EXPECT_TRUE(exists("read.bin")) << "kept all the same";
}

// Written data that a silent chip would also read back never verify.
TEST_F(TransferTest, AReadBackLikeSilenceIsNeverVerified) {
  Bytes blank_image = shipped();
  // The first 128 bytes are the EEPROM image. Filled with 0xFF they equal what a missing EEPROM
  // reads as, so a plain comparison of written and read data would find no difference. The array
  // cells set to 1 below do the same for the PCF5001.
  std::fill(blank_image.begin(), blank_image.begin() + 128, 0xFF);
  Bytes blank_arrays = shipped();
  std::fill(blank_arrays.begin() + kArray1, blank_arrays.end(), 1);
  const struct {
    Bytes file;
    pager::Faults faults;
    const char* told;
  } cases[] = {
      {blank_image, {.noeeprom = true}, "every EEPROM byte read as 0xFF: nothing answered"},
      {blank_arrays,
       {.no5001 = true},
       "every array cell read as 1: nothing answered on the PCF5001 lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    write("blank.bin", c.file);
    pager::VirtualPager pager(clock_, pager::as_shipped(), c.faults);
    // Forced, because these blank images would not pass the check that comes before a write, and
    // the verification would never be reached.
    const Output o = write_to(pager, path("blank.bin"), true);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("Verifying...fail!"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.told), std::string::npos) << o.err;
  }
}

TEST_F(TransferTest, AMemoryFileThatCannotBeStoredFailsTheWrite) {
  const Bytes file = other();
  const std::vector<std::pair<std::string, std::string>> env = {
      {"K55EEDI_PAGER", path("pager.bin")}, {"XDG_STATE_HOME", path("state")}};
  // This first read leaves a pager memory file with the shipped contents, so the limited write
  // below has an older state to preserve.
  ASSERT_EQ(run({"read", path("before.bin")}, env).status, 0);
  Output o;
  {
    // A limit of 100 bytes is less than the 242 of a whole image, so storing the memory fails. The
    // block ends the limit before the later reads need to write their files.
    FileSizeLimit full(100);
    o = run({"write", path("other.bin")}, env);
  }
  EXPECT_EQ(o.status, 1) << o.err;
  // The 15 bytes are the 14 of the hello message, given as 28 hex digits and different throughout,
  // and the checksum that follows from them.
  EXPECT_NE(o.err.find("fail!\n15 bytes, 15 cells differ; first difference"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("k55tool: pager memory file " + path("pager.bin") +
                       " did not take the data: " + std::strerror(EFBIG)),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("Memory file not written"), std::string::npos) << o.err;
  // A failed store must not leave a cut or mixed file: the old contents are still there in full.
  EXPECT_EQ(read("pager.bin"), shipped());
  run({"read", path("after.bin")}, env);
  EXPECT_EQ(read("after.bin"), shipped()) << "the read shows what the memory holds";
}

TEST_F(TransferTest, APagerInUseIsRefusedAtOnce) {
  VirtualClock clock;
  std::string error;
  // Holding this object keeps the memory file in use while the tool runs, so it must live to the
  // end of the test. The clock is declared before it and therefore outlives it.
  auto held = pager::FilePager::open(clock, path("pager.bin"), {}, &error);
  ASSERT_NE(held, nullptr) << error;
  const Output o = run({"read", path("x.bin")}, {{"K55EEDI_PAGER", path("pager.bin")}});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("k55tool: pager memory file " + path("pager.bin") + " is in use"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(exists("x.bin"));
}

// The command line takes the link and the backups folder from the environment.
TEST_F(TransferTest, TheEnvironmentChoosesTheLink) {
  const Bytes file = other();
  const std::vector<std::pair<std::string, std::string>> env = {
      {"K55EEDI_PAGER", path("pager.bin")},
      {"XDG_STATE_HOME", path("state")},
      {"HOME", path("home")}};
  const Output w = run({"write", path("other.bin")}, env);
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(read("pager.bin"), file);
  const Output r = run({"read", path("back.bin")}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("back.bin"), file);
  EXPECT_TRUE(std::filesystem::is_directory(path("state/k55eedi/backups")));
  // With a state folder given, the home folder is not touched; it would appear here if the tool
  // had fallen back to it.
  EXPECT_FALSE(std::filesystem::exists(path("home")));

  auto with_fault = [&](const char* fault) {
    // Works on a copy, so a fault added for one run does not stay in the environment of the next.
    auto e = env;
    e.emplace_back("K55EEDI_PAGER_FAULT", fault);
    return e;
  };
  EXPECT_EQ(run({"write", path("other.bin")}, with_fault("nopower")).status, 1);
  EXPECT_EQ(run({"read", path("x.bin")}, with_fault("nopower")).status, 1);
  // An unknown fault name is a usage error with status 2, unlike a known fault that makes the
  // transfer fail with status 1.
  EXPECT_EQ(run({"read", path("x.bin")}, with_fault("bogus")).status, 2);
  EXPECT_FALSE(exists("x.bin"));
}

}  // namespace
}  // namespace k55::test
