// Backups of what is read: layout, names, atomic placement, failures.
#include "files/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tool_support.h"

namespace k55::test {
namespace {

// Fixes the time and the image contents, so that the tests can compare exact file names and bytes.
class BackupTest : public ToolTest {
 protected:
  // 2026-12-22 15:30:12 local time.
  static std::time_t when() {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 11 is December.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 15;
    t.tm_min = 30;
    t.tm_sec = 12;
    // A negative value lets mktime work out whether summer time applies, so the hour stays 15
    // local time in any zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
  static Images read_side() {
    Images img;
    // Each byte equals its index, so a shifted or missing byte shows up at once.
    for (int i = 0; i < 128; ++i) img.databufin[i] = static_cast<uint8_t>(i);
    // A single 1 in each array, at a different offset each time, tells the arrays apart in the
    // file.
    img.rarray1[0] = 1;
    img.rarray2[37] = 1;
    img.rarray3[6] = 1;
    img.databufout.fill(0xEE);  // the write side is no part of a backup
    img.warray1.fill(1);
    return img;
  }
  std::vector<std::string> names(const std::string& sub) const {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(path(sub)))
      all.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(all.begin(), all.end());
    return all;
  }
};

TEST_F(BackupTest, KeepsTheReadSideInTheFileLayoutNamedByTime) {
  std::string error;
  const auto name = write_backup(read_side(), path("state/k55eedi/backups"), when(), &error);
  ASSERT_TRUE(name) << error;
  EXPECT_EQ(*name, path("state/k55eedi/backups/20261222-153012.bin"));
  const Bytes bytes = read("state/k55eedi/backups/20261222-153012.bin");
  // The 128 bytes of databufin leave 114 for the arrays.
  ASSERT_EQ(bytes.size(), 242u);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(bytes[i], i);
  EXPECT_EQ(bytes[kArray1 + 0], 1);
  EXPECT_EQ(bytes[kArray2 + 37], 1);
  EXPECT_EQ(bytes[kArray3 + 6], 1);
  // Counting starts at kArray1 because databufin holds a 1 of its own at index 1. A fourth 1 would
  // mean that cells of warray1 had reached the file.
  EXPECT_EQ(std::count(bytes.begin() + kArray1, bytes.end(), 1), 3);
}

TEST_F(BackupTest, ATakenNameGetsTheNextSuffixAndNothingIsReplaced) {
  const std::string dir = path("b");
  std::filesystem::create_directories(dir);
  // Three bytes cannot be mistaken for a backup of 242, so the read further down proves that this
  // file was not overwritten.
  write("b/20261222-153012.bin", Bytes{1, 2, 3});
  std::string error;
  const auto second = write_backup(read_side(), dir, when(), &error);
  // Both calls pass the same second, so the third name has to step past the original and the -2
  // file.
  const auto third = write_backup(read_side(), dir, when(), &error);
  ASSERT_TRUE(second && third) << error;
  EXPECT_EQ(*second, dir + "/20261222-153012-2.bin");
  EXPECT_EQ(*third, dir + "/20261222-153012-3.bin");
  EXPECT_EQ(read("b/20261222-153012.bin"), (Bytes{1, 2, 3}));
  // No temporary file stays behind.
  EXPECT_EQ(names("b"), (std::vector<std::string>{"20261222-153012-2.bin", "20261222-153012-3.bin",
                                                  "20261222-153012.bin"}));
}

TEST_F(BackupTest, AFailureIsToldAndLeavesNothingBehind) {
  // A regular file stands where a folder is needed, so file/backups cannot be created, not even by
  // root.
  write("file", Bytes{9});
  std::string error;
  EXPECT_FALSE(write_backup(read_side(), path("file/backups"), when(), &error));
  EXPECT_NE(error.find("file/backups"), std::string::npos) << error;
  EXPECT_EQ(read("file"), Bytes{9});
}

TEST_F(BackupTest, AFolderThatTakesNoFileIsTold) {
  // Root is not held back by permission bits, so the write would succeed and the test would fail.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  std::filesystem::create_directories(path("locked"));
  // Read and search stay allowed, so names can still list the folder afterwards.
  chmod(path("locked").c_str(), 0555);
  std::string error;
  EXPECT_FALSE(write_backup(read_side(), path("locked"), when(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(names("locked").empty());
}

// Another user's folder takes no backup: they could read it, or replace it.
TEST_F(BackupTest, AFolderOthersMayWriteToTakesNoBackup) {
  std::filesystem::create_directories(path("open/backups"));
  // The open write bits are on the parent, not on backups itself, and the message must name that
  // parent. chmod sets the mode exactly, whatever the umask.
  chmod(path("open").c_str(), 0777);
  std::string error;
  EXPECT_FALSE(write_backup(read_side(), path("open/backups"), when(), &error));
  EXPECT_NE(error.find("chmod go-w " + path("open")), std::string::npos) << error;
  EXPECT_TRUE(names("open/backups").empty());
}

// The edits on the screen, as a save writes them, kept for F4.
TEST_F(BackupTest, UnsavedEditsAreKeptAsTheWriteSideForTheUserAlone) {
  std::string error;
  const auto first = write_unsaved(read_side(), path("state"), when(), &error);
  // The same second again: the suffix goes before .cfg, as it does before .bin in a backup.
  const auto second = write_unsaved(read_side(), path("state"), when(), &error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_EQ(*first, path("state/unsaved-20261222-153012.cfg"));
  EXPECT_EQ(*second, path("state/unsaved-20261222-153012-2.cfg"));
  const ConfigBytes expected = write_side_bytes(read_side());
  EXPECT_EQ(read("state/unsaved-20261222-153012.cfg"), Bytes(expected.begin(), expected.end()));
  struct stat st {};
  ASSERT_EQ(stat(first->c_str(), &st), 0);
  // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits, so
  // a stray one of those fails too.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(path("state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(BackupTest, TheFolderSitsBesideThePagersDefaultMemory) {
  EXPECT_EQ(backup_dir("/home/op/.local/state/k55eedi/pager.bin"),
            "/home/op/.local/state/k55eedi/backups");
  const char* old = std::getenv("XDG_STATE_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. After that, old is only
  // compared with null, to tell an unset variable from an empty one.
  const std::string kept = old != nullptr ? old : "";
  setenv("XDG_STATE_HOME", "/var/lib/op", 1);
  // EXPECT rather than ASSERT lets the test run on after a mismatch, so the variable is still put
  // back for later tests in this process.
  EXPECT_EQ(backup_dir(), "/var/lib/op/k55eedi/backups");
  if (old != nullptr) {
    setenv("XDG_STATE_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace k55::test
