// Where the virtual pager's memory lives when nothing says otherwise.
#include "files/state_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
}  // namespace k55
