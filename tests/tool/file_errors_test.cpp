// Files as k55tool takes them: every error with its reason, a file of
// another length than 242 bytes, and "-" for standard input and output.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace k55::test {
namespace {

// Runs the tool on files made in the fixture's folder and compares exit status, standard error and
// standard output. A file that cannot be opened for reading or writing ends with status 2, while a
// file of the wrong length is still read: show warns and exits 0, check counts it as a finding and
// exits 1. The last test repeats these commands through "-" and holds the results against those
// for a named file.
class FileErrorsTest : public ToolTest {};

TEST_F(FileErrorsTest, EveryFileErrorNamesTheFileAndTheReason) {
  const std::string in = write("in.bin", shipped());
  std::filesystem::create_directory(path("folder"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The set cases read a good in.bin, so the failure can only come from the output: "gone" is
  // never created, and "folder" is a directory.
  const Case cases[] = {
      {{"show", path("none.cfg")},
       "cannot read " + path("none.cfg") + ": No such file or directory"},
      {{"check", path("folder")}, "cannot read " + path("folder") + ": Is a directory"},
      {{"diff", in, path("none.cfg")},
       "cannot read " + path("none.cfg") + ": No such file or directory"},
      {{"set", in, path("gone/out.bin"), "baudrate=512"},
       "cannot write " + path("gone/out.bin") + ": No such file or directory"},
      {{"set", in, path("folder"), "baudrate=512"},
       "cannot write " + path("folder") + ": Is a directory"},
  };
  for (const Case& c : cases) {
    const Output o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_NE(o.err.find("k55tool: " + c.message + "\n"), std::string::npos) << o.err;
  }
}

// F3 of k55eedi saves box.cfg as BOX.CFG: the miss says what is there and why.
TEST_F(FileErrorsTest, AFileThereInOtherLettersIsNamedWithTheReason) {
  // This needs a file system that tells capitals from small letters; elsewhere box.cfg would
  // simply open.
  write("BOX.CFG", shipped());
  const Output o = run({"check", path("box.cfg")});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("cannot read " + path("box.cfg") +
                       ": No such file or directory\nk55tool: note: BOX.CFG is there, the same "
                       "name in other letters: k55eedi takes every letter of a file name typed "
                       "in F3 and F4 as a capital, and file names tell capitals from small "
                       "letters\n"),
            std::string::npos)
      << o.err;
  // BOX.CFG is still in the folder, but other.cfg differs from it by more than case, so no note
  // may appear.
  EXPECT_EQ(run({"check", path("other.cfg")}).err.find("note:"), std::string::npos);
}

TEST_F(FileErrorsTest, AFileOfAnotherLengthIsWarnedAboutAndCheckCountsIt) {
  struct Case {
    size_t size;
    std::string warning;
  };
  const Case cases[] = {
      {100, "is 100 bytes long, not 242; the missing bytes read as 0xFF"},
      {0, "is 0 bytes long, not 242; the missing bytes read as 0xFF"},
      {300, "is 300 bytes long, not 242; the bytes after them are not read"},
  };
  for (const Case& c : cases) {
    Bytes bytes = shipped();
    // The fill value matters only when growing: 300 keeps the 242 shipped bytes and adds 58 zeros,
    // while 100 and 0 just cut.
    bytes.resize(c.size, 0x00);
    const std::string file = write("odd.bin", bytes);
    const Output shown = run({"show", file});
    EXPECT_EQ(shown.status, 0) << c.size;
    EXPECT_NE(shown.err.find("k55tool: warning: " + file + " " + c.warning), std::string::npos)
        << shown.err;
    const Output checked = run({"check", file});
    EXPECT_EQ(checked.status, 1) << c.size;
    EXPECT_NE(checked.out.find(file + " " + c.warning), std::string::npos) << checked.out;
  }
  const Output sound = run({"check", write("sound.bin", shipped())});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.err, "");
}

TEST_F(FileErrorsTest, DashIsStandardInputAndOutput) {
  const Bytes file = shipped();
  // Built from a range, the string keeps zero bytes, where a C string would end at the first.
  const std::string bytes(file.begin(), file.end());
  const std::string in = write("in.bin", file);

  const Output piped = run_with_input(bytes, {"set", "-", "-", "baudrate=512"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  ASSERT_EQ(run({"set", in, path("out.bin"), "baudrate=512"}).status, 0);
  const Bytes expected = read("out.bin");
  EXPECT_EQ(piped.out, std::string(expected.begin(), expected.end()));
  // Standard output carries the configuration itself, so the messages must go to standard error.
  // Only baudrate was given; recestime changes along with it.
  EXPECT_EQ(piped.err,
            "k55tool: changed Baud rate (baudrate): 1200 -> 512\n"
            "k55tool: changed Receive time (recestime): 3 -> 2\n");

  EXPECT_EQ(run_with_input(bytes, {"show", "-"}).out, run({"show", in}).out);
  const Output checked = run_with_input(bytes, {"check", "-"});
  EXPECT_EQ(checked.status, 0);
  // rfind from position 0 matches only at the very start, so this is a prefix test.
  EXPECT_EQ(checked.out.rfind("standard input: sound", 0), 0u) << checked.out;
  EXPECT_EQ(run_with_input(bytes, {"diff", "-", in}).status, 0);

  // Empty input counts as a length of 0, not a read error, hence status 1 and not 2.
  const Output empty = run_with_input("", {"check", "-"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("warning: standard input is 0 bytes long"), std::string::npos);
}

}  // namespace
}  // namespace k55::test
