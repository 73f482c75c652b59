/*
 * Tests saving a pager configuration to a file and loading it back, inside a scratch folder. A
 * file is 242 bytes: the 128-byte buffer, then three arrays of 38 cells. saveconfig writes the
 * write side of an Images and loadconfig fills the read side, so file_layout and read_side flatten
 * the two sides in the same order for comparison. Much of the rest covers failures: a load or save
 * that fails must leave the images, the old file and the folder's contents as they were.
 */
#include "files/configfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "files/scratch.h"
#include "model/layout.h"

namespace k55::test {
namespace {

namespace fs = std::filesystem;

// A write side with a different byte in every place, cells 0 and 1.
Images write_side() {
  Images img{};
  // Multiplying by the odd number 7 keeps the 128 bytes distinct even though they wrap: i = 36
  // gives 255 and i = 37 gives 6. Two bytes in swapped places are therefore noticed.
  for (int i = 0; i < 128; ++i) img.databufout[i] = static_cast<uint8_t>(i * 7 + 3);
  for (int i = 0; i < 38; ++i) {
    // The three arrays repeat with different periods, so reading one in place of another changes
    // the result.
    img.warray1[i] = i % 2;
    img.warray2[i] = (i / 2) % 2;
    img.warray3[i] = (i / 3) % 2;
  }
  return img;
}

// Gives the bytes expected in the file: the buffer at 0, the arrays at 128, 166 and 204, the end
// at 242.
Bytes file_layout(const Images& img) {
  Bytes b(img.databufout.begin(), img.databufout.end());
  for (const Cells* c : {&img.warray1, &img.warray2, &img.warray3})
    b.insert(b.end(), c->begin(), c->end());
  return b;
}

Bytes read_side(const Images& img) {
  Bytes b(img.databufin.begin(), img.databufin.end());
  for (const Cells* c : {&img.rarray1, &img.rarray2, &img.rarray3})
    b.insert(b.end(), c->begin(), c->end());
  return b;
}

// A read side that no load produces by chance.
Images filled_read_side() {
  Images img{};
  img.databufin.fill(0xA5);
  // Cells in a saved file are 0 or 1, so 7, 8 and 9 can only be what was here before the load.
  img.rarray1.fill(7);
  img.rarray2.fill(8);
  img.rarray3.fill(9);
  return img;
}

using ConfigFile = ScratchDir;

TEST_F(ConfigFile, SaveWritesTheLayoutAndLoadReadsItBack) {
  Images img = write_side();
  ASSERT_EQ(saveconfig("CFG", img), 1);
  EXPECT_EQ(read("CFG"), file_layout(img));
  // The folder holds nothing but the target, so no temporary file outlives a successful save.
  EXPECT_EQ(names(), std::set<std::string>{"CFG"});

  Images loaded{};
  ASSERT_EQ(loadconfig("CFG", loaded), 1);
  EXPECT_EQ(read_side(loaded), file_layout(img));
  EXPECT_EQ(loaded.databufout, Image{}) << "a load fills the read side only";

  // A second save under the same name replaces the file: 242 bytes, not 484.
  img.databufout.fill(0x11);
  ASSERT_EQ(saveconfig("CFG", img), 1);
  EXPECT_EQ(read("CFG"), file_layout(img));
}

TEST_F(ConfigFile, LoadFillsMissingBytesWithFFAndIgnoresExtraBytes) {
  // An empty file, an end inside the buffer, an end two cells into array 1, one byte short, the
  // exact size, and 58 bytes too many.
  for (size_t length : {0u, 100u, 130u, 241u, 242u, 300u}) {
    SCOPED_TRACE(length);
    Bytes file(length);
    for (size_t i = 0; i < length; ++i) file[i] = static_cast<uint8_t>(i * 5 + 1);
    write("CFG", file);
    Images img = filled_read_side();
    ASSERT_EQ(loadconfig("CFG", img), 1);
    Bytes expected(kConfigBytes);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i < length ? file[i] : 0xFF;
    EXPECT_EQ(read_side(img), expected);
  }
}

TEST_F(ConfigFile, LoadThatCannotReadChangesNothing) {
  fs::create_directory("SUB");
  for (const char* name : {"NOFILE", "", "NODIR/CFG", "SUB"}) {
    SCOPED_TRACE(name);
    Images img = filled_read_side();
    EXPECT_EQ(loadconfig(name, img), 0);
    EXPECT_EQ(read_side(img), read_side(filled_read_side()));
  }
}

// The file is removed as the step at `offset` begins: it reads up to there.
template <int32_t offset>
uint8_t vanishing_at(const char* name, uint8_t* at, int32_t from, uint8_t howmany) {
  // The removal comes before the real loadfile, so the earlier steps have already succeeded when
  // this one fails. The offset is a template argument because LoadStep is a plain function that
  // cannot carry extra data.
  if (from == offset) std::remove(name);
  return loadfile(name, at, from, howmany);
}

TEST_F(ConfigFile, LoadThatFailsPartWayKeepsNoneOfTheFile) {
  // The starts of the three arrays: 128, 128 + 38 = 166 and 166 + 38 = 204. An offset at which no
  // step begins would never remove the file.
  const LoadStep steps[] = {vanishing_at<128>, vanishing_at<166>, vanishing_at<204>};
  for (LoadStep step : steps) {
    SCOPED_TRACE(step == steps[0] ? "array 1" : step == steps[1] ? "array 2" : "array 3");
    write("CFG", file_layout(write_side()));
    Images img = filled_read_side();
    EXPECT_EQ(loadconfig("CFG", img, step), 0);
    EXPECT_EQ(read_side(img), read_side(filled_read_side()));
    // Proves that the chosen step was really reached and removed the file.
    EXPECT_FALSE(fs::exists("CFG"));
  }
}

TEST_F(ConfigFile, FileexistTellsWhetherTheNameOpens) {
  write("CFG", Bytes(3, 1));
  EXPECT_EQ(fileexist("CFG"), 1);
  fs::create_directory("DIR");
  EXPECT_EQ(fileexist("DIR"), 0) << "a folder cannot be overwritten";
  EXPECT_EQ(fileexist("NOFILE"), 0);
  EXPECT_EQ(fileexist(""), 0);
  EXPECT_EQ(fileexist("NODIR/CFG"), 0);
}

TEST_F(ConfigFile, SavefileCreatesEmptiesAndAppends) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(savefile("RAW", bytes, "wb", 3), 1);
  // "ab" adds to the three bytes already there; the later "wb" with one byte empties the file
  // first.
  ASSERT_EQ(savefile("RAW", bytes + 3, "ab", 2), 1);
  EXPECT_EQ(read("RAW"), (Bytes{1, 2, 3, 4, 5}));
  ASSERT_EQ(savefile("RAW", bytes, "wb", 1), 1);
  EXPECT_EQ(read("RAW"), Bytes{1});
  EXPECT_EQ(savefile("", bytes, "wb", 1), 0);
  EXPECT_EQ(savefile("NODIR/RAW", bytes, "wb", 1), 0);
}

TEST_F(ConfigFile, SaveThatCannotStartLeavesNoTrace) {
  fs::create_directory("SUB");
  write("SUB/CFG", Bytes(5, 0x55));
  // No name, a missing folder, a folder itself, and names ending in a slash, one of them after an
  // existing file.
  for (const char* name : {"", "NODIR/CFG", "SUB", "SUB/", "SUB/CFG/"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(saveconfig(name, write_side()), 0);
    EXPECT_EQ(names(), std::set<std::string>{"SUB"});
    EXPECT_TRUE(fs::is_directory("SUB"));
    EXPECT_EQ(read("SUB/CFG"), Bytes(5, 0x55));
  }
}

TEST_F(ConfigFile, FullDiskFailsTheSaveAndKeepsTheOldFile) {
  const Bytes old(kConfigBytes, 0x55);
  write("CFG", old);
  const uint8_t bytes[200] = {};
  uint8_t saved;
  uint8_t raw;
  {
    // 100 bytes is less than the first 128-byte block, so the save fails early. The results are
    // kept in variables and checked after the block, when the limit object is gone.
    FileSizeLimit limit(100);
    saved = saveconfig("CFG", write_side());
    raw = savefile("RAW", bytes, "wb", 200);
  }
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(raw, 0) << "a write that fails after the open is a failed save";
  EXPECT_EQ(read("CFG"), old);
  // savefile writes to the named file directly, so a partial RAW remains, while the failed
  // saveconfig leaves only the old CFG.
  EXPECT_EQ(names(), (std::set<std::string>{"CFG", "RAW"}));
}

TEST_F(ConfigFile, SaveNotCommittedLeavesTheTargetAsItWas) {
  write("CFG", Bytes(5, 0x55));
  const Images img = write_side();
  {
    FileSave save("CFG");
    EXPECT_EQ(save.savefile(img.warray1.data(), "ab", 38), 0) << "nothing to append to yet";
    ASSERT_EQ(save.savefile(img.databufout.data(), "wb", 128), 1);
    ASSERT_EQ(save.savefile(img.warray1.data(), "ab", 38), 1);
    // Both writes succeeded, yet the target still has its old bytes. Without a commit, the end of
    // the block must discard the new data and leave no second file.
    EXPECT_EQ(read("CFG"), Bytes(5, 0x55));
  }
  EXPECT_EQ(read("CFG"), Bytes(5, 0x55));
  EXPECT_EQ(names(), std::set<std::string>{"CFG"});
}

TEST_F(ConfigFile, NewFileTakesTheUmaskAndAReplacedFileKeepsItsMode) {
  // The umask belongs to the whole process, so it is put back before the checks. EXPECT is used in
  // between because a failing ASSERT would return without restoring it.
  mode_t old_mask = umask(022);
  EXPECT_EQ(saveconfig("NEW", write_side()), 1);
  umask(077);
  EXPECT_EQ(saveconfig("PRIVATE", write_side()), 1);
  umask(old_mask);
  EXPECT_EQ(perms("NEW"), 0644u);
  EXPECT_EQ(perms("PRIVATE"), 0600u);

  write("KEPT", Bytes(5, 0x55));
  chmod("KEPT", 0640);
  EXPECT_EQ(saveconfig("KEPT", write_side()), 1);
  EXPECT_EQ(perms("KEPT"), 0640u);
  EXPECT_EQ(read("KEPT"), file_layout(write_side()));
}

// What a kill in the middle of an earlier save left beside the file goes at
// the next save into that folder; a save of this run, or another name, stays.
TEST_F(ConfigFile, ASaveRemovesTheTemporaryFilesOfAnEarlierRun) {
  const std::vector<std::string> stale = {".k55-Q9w8E7", ".CFG.k55-a1B2c3", ".OTHER.k55-zzzzzz"};
  // The first has the right form but is recent; the other two are old but lack the ".k55-" part or
  // the leading dot. Each is spared for one reason only.
  const std::vector<std::string> kept = {".CFG.k55-fresh0", ".CFG.a1B2c3", "CFG.k55-a1B2c3"};
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : stale) write(name, Bytes(1, 1));
  for (const std::string& name : kept) write(name, Bytes(1, 1));
  // Done after the writes, since writing sets the modification time to now.
  for (const std::string& name : stale) fs::last_write_time(name, hour_ago);
  for (const std::string& name : {kept[1], kept[2]}) fs::last_write_time(name, hour_ago);
  ASSERT_EQ(saveconfig("CFG", write_side()), 1);
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("CFG");
  EXPECT_EQ(names(), expected);
}

// The new file beside the target must fit the folder's limit on names
// whatever the target's name.
TEST_F(ConfigFile, ANameAsLongAsTheSystemTakesCanBeSaved) {
  const long most = pathconf(".", _PC_NAME_MAX);
  // pathconf returns -1 when there is no limit or on an error, which must not become a string
  // length.
  ASSERT_GT(most, 16);
  const std::string name(static_cast<size_t>(most), 'N');
  std::string reason;
  ASSERT_EQ(saveconfig(name.c_str(), write_side(), &reason), 1) << reason;
  EXPECT_EQ(read(name), file_layout(write_side()));
  EXPECT_EQ(names(), std::set<std::string>{name});
}

TEST_F(ConfigFile, SaveThroughALinkReplacesTheFileItPointsTo) {
  fs::create_directory("SUB");
  write("SUB/REAL", Bytes(5, 0x55));
  fs::create_symlink("SUB/REAL", "LINK");
  ASSERT_EQ(saveconfig("LINK", write_side()), 1);
  // The link itself has to survive; only the file behind it gets new contents.
  EXPECT_TRUE(fs::is_symlink("LINK"));
  EXPECT_EQ(read("SUB/REAL"), file_layout(write_side()));
  EXPECT_EQ(names(), (std::set<std::string>{"LINK", "SUB"}));
}

TEST_F(ConfigFile, FileInReadOnlyDirectoryIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  fs::create_directory("RO");
  write("RO/CFG", Bytes(5, 0x55));
  chmod("RO", 0555);
  EXPECT_EQ(saveconfig("RO/CFG", write_side()), 0);
  // Entries cannot be removed from a folder without write permission, so the mode is restored for
  // the clean-up.
  chmod("RO", 0755);
  EXPECT_EQ(read("RO/CFG"), Bytes(5, 0x55));
}

}  // namespace
}  // namespace k55::test
