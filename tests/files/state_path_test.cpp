// Where the virtual pager's memory lives when nothing says otherwise.
#include "files/state_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "files/scratch.h"

namespace k55 {
namespace {

TEST(MemoryPath, FollowsXdgStateHomeElseHome) {
  const char* saved_state = std::getenv("XDG_STATE_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string state = saved_state ? saved_state : "";
  const std::string home = saved_home ? saved_home : "";

  setenv("XDG_STATE_HOME", "/var/tmp/st", 1);
  EXPECT_EQ(default_memory_path(), "/var/tmp/st/k55eedi/pager.bin");
  setenv("XDG_STATE_HOME", "relative", 1);  // ignored, as the XDG rule says
  setenv("HOME", "/home/op", 1);
  EXPECT_EQ(default_memory_path(), "/home/op/.local/state/k55eedi/pager.bin");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(default_memory_path(), "/home/op/.local/state/k55eedi/pager.bin");

  saved_state ? setenv("XDG_STATE_HOME", state.c_str(), 1) : unsetenv("XDG_STATE_HOME");
  saved_home ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

class StateFolder : public test::ScratchDir {};

// What the programmes keep is the user's alone: a folder 0700 for each
// level made, a file 0600, never through a link or over an existing file.
TEST_F(StateFolder, IsMadeForTheUserAloneWithTheFoldersAboveIt) {
  const std::string saved = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  setenv("XDG_STATE_HOME", (dir_ / "st").c_str(), 1);
  std::string error;
  const HeldFolder runs = state_subfolder("runs", &error);
  saved.empty() ? unsetenv("XDG_STATE_HOME") : setenv("XDG_STATE_HOME", saved.c_str(), 1);
  ASSERT_TRUE(runs) << error;
  EXPECT_EQ(runs.path(), (dir_ / "st/k55eedi/runs").string());
  for (const char* made : {"st", "st/k55eedi", "st/k55eedi/runs"}) EXPECT_EQ(perms(made), 0700u);

  const int kNew = O_WRONLY | O_CREAT | O_EXCL;
  const int fd = open_state_file(runs, "one", kNew);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(perms(runs.file("one")), 0600u);
  EXPECT_LT(open_state_file(runs, "one", kNew), 0);
  const int again = open_state_file(runs, "one", O_WRONLY | O_APPEND);
  EXPECT_GE(again, 0);
  close(again);
  std::filesystem::create_symlink(dir_ / "elsewhere", runs.file("link"));
  EXPECT_LT(open_state_file(runs, "link", O_WRONLY | O_CREAT | O_APPEND), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere"));
}

// The folder judged is the one written to: a name on the way swapped for a
// link after the check steers nothing.
TEST_F(StateFolder, WhatIsMadeLandsInTheFolderJudgedWhateverItsNameBecomes) {
  namespace fs = std::filesystem;
  fs::create_directories("way/state");
  fs::create_directories("elsewhere/state");
  std::string error;
  const HeldFolder held = hold_folder("way/state", &error);
  ASSERT_TRUE(held) << error;
  fs::rename("way", "moved");
  fs::create_directory_symlink("elsewhere", "way");
  const int fd = open_state_file(held, "pager.bin", O_WRONLY | O_CREAT | O_EXCL);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(fs::exists("moved/state/pager.bin"));
  EXPECT_FALSE(fs::exists("elsewhere/state/pager.bin"));
}

// A folder another user may write to, or one that hangs below such a
// folder, could have what is kept there replaced: it is refused with the fix.
TEST_F(StateFolder, AFolderOthersCouldSteerIsRefusedSayingWhatToFix) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the folder to check
    std::string says;                   // empty: accepted
  };
  const Case cases[] = {
      {"own",
       [] {
         fs::create_directory("own");
         return "own";
       },
       ""},
      {"everyone's",
       [] {
         fs::create_directory("open");
         chmod("open", 0777);
         return "open";
       },
       "can be written by other users: chmod go-w " + (dir_ / "open").string()},
      {"the group's",
       [] {
         fs::create_directory("group");
         chmod("group", 0770);
         return "group";
       },
       "chmod go-w " + (dir_ / "group").string()},
      {"below an open folder",
       [] {
         fs::create_directories("wide/below");
         chmod("wide", 0777);
         return "wide/below";
       },
       "folder " + (dir_ / "wide").string() + " can be written by other users"},
      {"below a sticky folder",
       [] {
         fs::create_directories("sticky/below");
         chmod("sticky", 01777);
         return "sticky/below";
       },
       ""},
      {"a link into an open folder",
       [] {
         fs::create_directories("wide2/real");
         chmod("wide2", 0777);
         fs::create_directory_symlink("wide2/real", "linked");
         return "linked";
       },
       "can be written by other users"},
      {"a file",
       [] {
         write("plain", test::Bytes(1, 0));
         return "plain";
       },
       "plain is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const bool steady = static_cast<bool>(make_state_folder(c.make(), &error));
    EXPECT_EQ(steady, c.says.empty()) << error;
    if (!c.says.empty()) {
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  }
}

TEST_F(StateFolder, AFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  std::filesystem::create_directory("theirs");
  ASSERT_EQ(chown("theirs", 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(steady_folder("theirs", &error));
  EXPECT_NE(error.find("folder " + (dir_ / "theirs").string() + " belongs to "), std::string::npos)
      << error;
  EXPECT_NE(error.find("use a folder of your own"), std::string::npos) << error;
}

// Root with HOME in another user's folder, or with a link on the way that
// another user put in a folder everyone may write to, would write where that
// user chose: each folder and each link is judged as it is walked, so the
// way is refused wherever it leads, and nothing is made there.
TEST_F(StateFolder, AsRootAWayThroughAnotherUsersFolderOrLinkIsRefused) {
  namespace fs = std::filesystem;
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder or a link away";
  fs::create_directory("mine");
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the state folder to make
    std::string says;                   // empty: accepted
  };
  const Case cases[] = {
      {"a home of theirs linking to a folder of root's",
       [] {
         fs::create_directory("home");
         fs::create_directory_symlink("../mine", "home/.local");
         chown("home", 65534, 65534);
         lchown("home/.local", 65534, 65534);
         return "home/.local/state/k55eedi";
       },
       "folder " + (dir_ / "home").string() + " belongs to "},
      {"their link in a sticky folder",
       [] {
         fs::create_directory("tmp");
         chmod("tmp", 01777);
         fs::create_directory_symlink("../mine", "tmp/state");
         lchown("tmp/state", 65534, 65534);
         return "tmp/state/k55eedi";
       },
       "link " + (dir_ / "tmp/state").string() + " belongs to "},
      {"root's own link in that folder",
       [] {
         fs::create_directory_symlink("../mine", "tmp/own");
         return "tmp/own/k55eedi";
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const bool made = static_cast<bool>(make_state_folder(c.make(), &error));
    EXPECT_EQ(made, c.says.empty()) << error;
    if (!c.says.empty()) {
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      EXPECT_FALSE(fs::exists("mine/state")) << "made in the folder the way led to";
      EXPECT_FALSE(fs::exists("mine/k55eedi")) << "made in the folder the way led to";
    }
  }
  EXPECT_TRUE(fs::exists("mine/k55eedi"));
}

}  // namespace
}  // namespace k55
