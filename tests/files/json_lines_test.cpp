// A file of JSON lines: a write that fails leaves the file as it was, a
// line cut off is ended before the next, and the lock keeps a second writer
// out or waiting.
#include "files/json_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>

#include "files/scratch.h"

namespace k55 {
namespace {

// How the injected calls fail: the write, counted from 1, that fails with
// ENOSPC (after half its bytes when `half`), or the sync that does.
struct Failing {
  int write_at = 0;
  bool half = false;
  bool sync = false;
  int writes = 0;
};
Failing g_fail;

ssize_t failing_write(int fd, const void* data, size_t size) {
  if (++g_fail.writes == g_fail.write_at) {
    if (!g_fail.half) {
      errno = ENOSPC;
      return -1;
    }
    g_fail.half = false;
    --g_fail.writes;  // the rest of it is the write that fails
    size /= 2;
  }
  return ::write(fd, data, size);
}

int failing_fsync(int fd) {
  if (g_fail.sync) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class JsonLinesTest : public test::ScratchDir {
 protected:
  static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static JsonLines::Opened open(JsonLines& file, const std::string& path, JsonLines::Lock lock) {
    std::string why;
    return file.open(path, O_CREAT, 0600, lock, &why);
  }
};

TEST_F(JsonLinesTest, ALineCutOffIsEndedBeforeTheNextAndNoOtherIs) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"", "{\"c\":3}\n"},
      {"{\"a\":1}\n", "{\"a\":1}\n{\"c\":3}\n"},
      {"{\"a\":1}\n{\"b\":", "{\"a\":1}\n{\"b\":\n{\"c\":3}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    put("run.jsonl", c.before);
    JsonLines file;
    ASSERT_EQ(open(file, "run.jsonl", JsonLines::Lock::refuse), JsonLines::Opened::ok);
    std::string why;
    ASSERT_TRUE(file.append("{\"c\":3}\n", &why)) << why;
    EXPECT_EQ(text_of("run.jsonl"), c.after);
  }
}

// A full disk in the middle of a line, or a sync that fails, takes back all
// of the line, the end of a cut line before it too.
TEST_F(JsonLinesTest, AWriteThatFailsLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    Failing fail;
    const char* before;
    const char* told;
  };
  const Case cases[] = {
      {"a full disk at once", {.write_at = 1}, "{\"a\":1}\n", "No space left on device"},
      {"a full disk halfway",
       {.write_at = 1, .half = true},
       "{\"a\":1}\n",
       "No space left on device"},
      {"after a cut line",
       {.write_at = 1, .half = true},
       "{\"a\":1}\n{\"b\":",
       "No space left on device"},
      {"a sync that fails", {.sync = true}, "{\"a\":1}\n", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("run.jsonl", c.before);
    JsonLines file({.write = failing_write, .fsync = failing_fsync});
    ASSERT_EQ(open(file, "run.jsonl", JsonLines::Lock::refuse), JsonLines::Opened::ok);
    g_fail = c.fail;
    std::string why;
    EXPECT_FALSE(file.append("{\"pager\":1,\"outcome\":\"verified\"}\n", &why));
    g_fail = {};
    EXPECT_EQ(why, c.told);
    EXPECT_EQ(text_of("run.jsonl"), c.before);
  }
  // The disk itself full, the limit on file sizes standing in for it.
  put("full.jsonl", "{\"a\":1}\n");
  JsonLines file;
  ASSERT_EQ(open(file, "full.jsonl", JsonLines::Lock::refuse), JsonLines::Opened::ok);
  std::string why;
  {
    test::FileSizeLimit limit(12);
    EXPECT_FALSE(file.append("{\"pager\":1,\"outcome\":\"verified\"}\n", &why));
  }
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(text_of("full.jsonl"), "{\"a\":1}\n");
}

// Another process holding the file: a journal is refused at once, naming the
// holder; the history waits, and its line follows the holder's, or gives up
// on a holder that holds on.
TEST_F(JsonLinesTest, ALockedFileIsRefusedOrWaitedFor) {
  JsonLines held;
  ASSERT_EQ(open(held, "run.jsonl", JsonLines::Lock::refuse), JsonLines::Opened::ok);
  const pid_t me = getpid();
  int status = -1;
  // Refused at once, and after the wait when the holder holds on.
  for (const JsonLines::Lock lock : {JsonLines::Lock::refuse, JsonLines::Lock::wait}) {
    const pid_t refused = fork();
    ASSERT_GE(refused, 0);
    if (refused == 0) {
      JsonLines file;
      std::string why;
      const bool told = file.open("run.jsonl", 0, 0, lock, &why) == JsonLines::Opened::in_use &&
                        why == "process " + std::to_string(me);
      _exit(told ? 0 : 1);
    }
    ASSERT_EQ(waitpid(refused, &status, 0), refused);
    EXPECT_EQ(status, 0) << "refused, naming this process";
  }

  const pid_t waiting = fork();
  ASSERT_GE(waiting, 0);
  if (waiting == 0) {
    JsonLines file;
    std::string why;
    const bool added =
        file.open("run.jsonl", 0, 0, JsonLines::Lock::wait, &why) == JsonLines::Opened::ok &&
        file.append("{\"second\":2}\n", &why);
    _exit(added ? 0 : 1);
  }
  std::string why;
  ASSERT_TRUE(held.append("{\"first\":1}\n", &why)) << why;
  ASSERT_TRUE(held.close());
  ASSERT_EQ(waitpid(waiting, &status, 0), waiting);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of("run.jsonl"), "{\"first\":1}\n{\"second\":2}\n");
}

}  // namespace
}  // namespace k55
