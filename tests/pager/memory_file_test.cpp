// The pager's memory file: created fresh, refused when damaged, replaced whole.
#include "pager/memory_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench.h"
#include "files/scratch.h"

namespace k55::pager::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, so a
// comparison with a memory image fails instead of passing unseen.
std::vector<uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file holds the memory byte for byte with no header, so offsets in a file and indexes in a
// Memory are the same.
std::vector<uint8_t> bytes_of(const Memory& memory) {
  return {memory.begin(), memory.end()};
}

// Creates the file or cuts an old one to nothing first, so afterwards it holds exactly these
// bytes. The folder must exist already.
void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a new folder of its own and removes it with its contents afterwards, so tests
// may count the entries in it.
class MemoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/k55pager-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why the pattern is a writable array.
    // It makes the folder for the owner alone, and FilePager refuses a folder that others may
    // write to.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(MemoryFile, MissingFileIsAPagerAsShippedAndIsCreated) {
  // Neither "state" nor "k55eedi" exists yet, so loading has to make both folders before the file.
  const fs::path path = dir / "state" / "k55eedi" / "pager.bin";
  std::string error;
  const std::optional<Memory> memory = load_memory_file(path.string(), &error);
  ASSERT_TRUE(memory.has_value()) << error;
  EXPECT_EQ(*memory, as_shipped());
  EXPECT_EQ(bytes_of(path), bytes_of(as_shipped()));
}

TEST_F(MemoryFile, FileOfAnyOtherSizeIsRefusedAndLeftAlone) {
  const fs::path path = dir / "pager.bin";
  // The one size accepted is 242: 128 EEPROM bytes and three arrays of 38 cells. The cases take
  // one byte less and one more. An empty file is refused too, and is not treated as a missing one.
  for (size_t size : {size_t{0}, size_t{241}, size_t{243}, size_t{1000}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes(size, 0x77);
    put(path, bytes);
    std::string error;
    EXPECT_FALSE(load_memory_file(path.string(), &error).has_value());
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(std::to_string(size)), std::string::npos) << error;
    EXPECT_EQ(bytes_of(path), bytes);
  }
}

TEST_F(MemoryFile, UnreadableOrUnreplaceableFileIsRefused) {
  std::string error;
  EXPECT_FALSE(load_memory_file(dir.string(), &error).has_value());  // a directory
  EXPECT_FALSE(error.empty());
  // "plain" is a regular file, so no folder of that name can be made to hold pager.bin.
  put(dir / "plain", {1});  // a directory that cannot be made
  const fs::path beneath = dir / "plain" / "pager.bin";
  error.clear();
  EXPECT_FALSE(load_memory_file(beneath.string(), &error).has_value());
  EXPECT_NE(error.find(beneath.string()), std::string::npos) << error;
  // Root could write to the folder whatever its mode, so the rest would fail there. The checks
  // above have already run by this point.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path path = dir / "pager.bin";
  put(path, bytes_of(patterned()));
  // The file itself stays readable. It is refused because a store needs to create a file in this
  // folder and rename it, which takes write permission on the folder.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  error.clear();
  EXPECT_FALSE(load_memory_file(path.string(), &error).has_value());
  EXPECT_NE(error.find("cannot be replaced"), std::string::npos) << error;
  // TearDown cannot delete the folder's contents without write permission.
  fs::permissions(dir, fs::perms::owner_all);
}

TEST_F(MemoryFile, EachStoreReplacesTheFileWhole) {
  const fs::path path = dir / "pager.bin";
  put(path, bytes_of(patterned()));
  // Held open: a file written in place would change under it.
  std::ifstream old_file(path, std::ios::binary);

  VirtualClock clock;
  std::string error;
  std::unique_ptr<FilePager> file = FilePager::open(clock, path.string(), {}, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->pager().memory(), patterned());
  Link link{file->pager(), clock};
  release_pin(link);
  ini_pin(link);
  Image out = eeprom_of(patterned());
  out[9] = 0xEE;
  // Byte 9 lies in the page of addresses 8 to 15, so writing that one page carries the change.
  wr_8bytes(link, out, 0, 8, 8);
  EXPECT_EQ(bytes_of(path)[9], 0xEE);  // saved as the write cycle began

  reset_5001(link);
  Images img{};
  img.warray2.fill(1);
  wr_array(link, img, 2);
  release_pin(link);
  std::vector<uint8_t> expected = bytes_of(patterned());
  expected[9] = 0xEE;
  // Array 1 takes bytes 128 to 165, so array 2 begins at 128 + 38 = 166 and ends before 204. Both
  // stores must show in the file: the second may not bring back the old byte 9.
  std::fill(expected.begin() + 166, expected.begin() + 204, 1);
  EXPECT_EQ(bytes_of(path), expected);
  EXPECT_TRUE(file->take_store_error().empty());

  // This stream still refers to the file it opened at the start. A rename puts a new file under
  // the name and leaves the old contents readable here, whereas writing in place would show the
  // new bytes.
  const std::vector<uint8_t> old_bytes{std::istreambuf_iterator<char>(old_file),
                                       std::istreambuf_iterator<char>()};
  EXPECT_EQ(old_bytes, bytes_of(patterned())) << "renamed over, not written in place";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file left behind";
}

// A page written to a pager whose memory file cannot be stored.
bool store_one_page(FilePager& file, VirtualClock& clock) {
  Link link{file.pager(), clock};
  release_pin(link);
  ini_pin(link);
  Image out = eeprom_of(patterned());
  out[9] = 0xEE;
  wr_8bytes(link, out, 0, 8, 8);
  release_pin(link);
  // Tells whether the pager itself took the byte. The file is for the caller to check.
  return file.pager().memory()[9] == 0xEE;
}

TEST_F(MemoryFile, AStoreThatCannotBeSavedDoesNotTake) {
  const fs::path path = dir / "pager.bin";
  put(path, bytes_of(patterned()));
  VirtualClock clock;
  std::string error;
  std::unique_ptr<FilePager> file = FilePager::open(clock, path.string(), {}, &error);
  ASSERT_NE(file, nullptr) << error;
  {
    // 100 bytes is less than the 242 of a memory file, so the write fails with EFBIG. The limit
    // ends with this block, which the last store of the test relies on.
    k55::test::FileSizeLimit full(100);  // as on a full disk, root or not
    EXPECT_FALSE(store_one_page(*file, clock)) << "the pager holds what its file could not keep";
  }
  // The pager and its file must agree after a failed store, so the page is given up in the pager
  // too.
  EXPECT_EQ(file->pager().memory(), patterned());
  EXPECT_EQ(bytes_of(path), bytes_of(patterned()));
  EXPECT_EQ(file->take_store_error(), std::strerror(EFBIG));
  EXPECT_EQ(file->take_store_error(), "") << "told once";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_TRUE(store_one_page(*file, clock)) << "takes again once the file can be written";
}

TEST_F(MemoryFile, OneProgrammeAtATime) {
  const fs::path path = dir / "pager.bin";
  VirtualClock clock;
  std::string error;
  std::unique_ptr<FilePager> first = FilePager::open(clock, path.string(), {}, &error);
  ASSERT_NE(first, nullptr) << error;
  for (int round = 0; round < 2; ++round) {
    // Round 0 tries the lock on the file as first opened, round 1 after a store has put another
    // file under the same name. A lock kept on the replaced file alone would let the second open
    // through.
    SCOPED_TRACE(round);  // the lock holds the file that a store renamed into place
    error.clear();
    EXPECT_EQ(FilePager::open(clock, path.string(), {}, &error), nullptr);
    EXPECT_NE(error.find("pager memory file " + path.string() + " is in use"), std::string::npos)
        << error;
    EXPECT_TRUE(store_one_page(*first, clock));
  }
  // Destroying the FilePager gives up the lock, and the same path opens again.
  first.reset();
  EXPECT_NE(FilePager::open(clock, path.string(), {}, &error), nullptr) << error;
}

TEST_F(MemoryFile, AnythingButARegularFileIsRefusedWithoutWaiting) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  VirtualClock clock;
  // Opening a FIFO for reading normally blocks until a writer comes, so an ordinary open would
  // hang the test here. /dev/null stands for devices.
  for (const fs::path& path : {fifo, dir / "folder", fs::path("/dev/null")}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(FilePager::open(clock, path.string(), {}, &error), nullptr);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
}

TEST_F(MemoryFile, AStoreFollowsALinkAndKeepsTheMode) {
  const fs::path real = dir / "real.bin";
  const fs::path link = dir / "pager.bin";
  put(real, bytes_of(patterned()));
  // Group read sets this mode apart from the owner-only mode of a new memory file, so a store that
  // failed to copy the mode would show.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The link holds the bare name "real.bin", which is resolved from the link's own folder and not
  // from the working directory.
  fs::create_symlink(real.filename(), link);
  VirtualClock clock;
  std::string error;
  std::unique_ptr<FilePager> file = FilePager::open(clock, link.string(), {}, &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(store_one_page(*file, clock));
  // Renaming over the path as given would have replaced the link with a regular file and left
  // real.bin unchanged.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(bytes_of(real)[9], 0xEE);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The state is the user's alone: a new memory file and its new folders are
// for nobody else, and a name as long as the folder takes can be stored.
TEST_F(MemoryFile, ANewFileIsTheUsersAloneAndMayHaveAnyNameTheSystemTakes) {
  const fs::path folder = dir / "state" / "k55eedi";
  // The longest file name this file system allows. A temporary name made by adding to it would be
  // too long, so a store has to build its temporary name another way.
  const std::string longest(static_cast<size_t>(pathconf(dir.c_str(), _PC_NAME_MAX)), 'p');
  for (const fs::path& path : {folder / "pager.bin", dir / longest}) {
    VirtualClock clock;
    std::string error;
    std::unique_ptr<FilePager> file = FilePager::open(clock, path.string(), {}, &error);
    ASSERT_NE(file, nullptr) << error;
    // The store replaces the file, so the mode checked below is that of the replacement and not
    // just of the file first created.
    ASSERT_TRUE(store_one_page(*file, clock));
    EXPECT_EQ(bytes_of(path)[9], 0xEE);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  for (const fs::path& made : {dir / "state", folder})
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
}

// Another user who may write to the folder could put a link there that
// steers every store to a file of theirs choosing, as root too.
TEST_F(MemoryFile, AFolderOthersMayWriteToIsRefused) {
  const fs::path open = dir / "open";
  fs::create_directory(open);
  // Set explicitly, because the umask may take bits away from a folder as it is created.
  fs::permissions(open, fs::perms::all);
  const fs::path target = dir / "precious";
  put(target, {1, 2, 3});
  fs::create_symlink(target, open / "pager.bin");
  // The first path is a link that leads out of the folder, the second needs a new folder inside
  // it. Both errors name the existing folder whose mode has to change.
  for (const fs::path& path : {open / "pager.bin", open / "new" / "pager.bin"}) {
    SCOPED_TRACE(path);
    VirtualClock clock;
    std::string error;
    EXPECT_EQ(FilePager::open(clock, path.string(), {}, &error), nullptr);
    EXPECT_NE(error.find("can be written by other users: chmod go-w " + open.string()),
              std::string::npos)
        << error;
  }
  // The refusal comes before anything is written or made: the link's target keeps its three bytes
  // and "new" does not appear.
  EXPECT_EQ(bytes_of(target), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(open / "new"));
}

TEST_F(MemoryFile, TemporaryFilesOfAnEarlierRunAreRemovedAtStart) {
  const fs::path path = dir / "pager.bin";
  put(path, bytes_of(patterned()));
  // Names that count as temporary: a leading dot, any base name or none, then ".k55-" or "k55-"
  // and six characters. The base name need not be that of the memory file.
  const std::vector<std::string> stale = {".k55-Ab12Cd", ".pager.bin.k55-Ab12Cd",
                                          ".other.cfg.k55-xyz789"};
  // The first has eight characters after the dash and the second lacks the dot and the "k55-". The
  // third has the right form but is new, so it may belong to a store still running.
  const std::vector<std::string> kept = {".pager.bin.k55-toolong1", "pager.bin.Ab12Cd",
                                         ".pager.bin.k55-fresh1"};
  for (const std::string& name : stale) put(dir / name, {1});
  for (const std::string& name : kept) put(dir / name, {1});
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : stale) fs::last_write_time(dir / name, hour_ago);
  // The first two are made old as well, so that their names alone must save them. The third keeps
  // its present time.
  for (const std::string& name : {kept[0], kept[1]}) fs::last_write_time(dir / name, hour_ago);
  VirtualClock clock;
  std::string error;
  // The removal happens inside open. The pager returned is destroyed at the end of this statement.
  ASSERT_NE(FilePager::open(clock, path.string(), {}, &error), nullptr) << error;
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

}  // namespace
}  // namespace k55::pager::test
