/*
 * Checks how open_link turns settings into a working link: the kind of port, the clock, the memory
 * file, faults and trace, and the message when a setting is refused. The fixture's map takes the
 * place of the environment, so a test changes vars, calls open and examines the LinkSetup or the
 * error. Some tests then drive the link with the EEPROM and power calls, to see that the pager
 * behind it is the one the settings asked for.
 */
#include "app/link_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "link/at24c01.h"
#include "link/lines.h"
#include "link/real_clock.h"

namespace k55 {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and a settings map that points the state folder into it, so the
// default memory file stays out of the user's own state.
class LinkSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programmes that run side by side apart; remove_all then clears
    // what an earlier run with the same number may have left.
    dir = fs::path(::testing::TempDir()) / ("k55link-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    vars["XDG_STATE_HOME"] = (dir / "state").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A name missing from vars gives nullptr, as getenv does, so unset and set but empty stay
  // different cases. The pointer handed out belongs to the map entry and lasts until that entry
  // changes.
  std::unique_ptr<LinkSetup> open(std::string* error) {
    return open_link(
        [this](const char* name) -> const char* {
          auto it = vars.find(name);
          return it == vars.end() ? nullptr : it->second.c_str();
        },
        error);
  }

  fs::path dir;
  std::map<std::string, std::string> vars;
};

// Each value of K55EEDI_PORT names one kind of link at most.
TEST(LinkKinds, EachValueIsRecognisedByOneKindAtMost) {
  const struct {
    const char* port;
    const char* kind;  // nullptr: no kind
  } cases[] = {
      {"", "virtual pager"},
      {"sim", "virtual pager"},
      {"/dev/parport0", "parallel port"},
      {"./parport", "parallel port"},
      {"/dev/gpiochip3", "GPIO header"},
      {"gpio:pinctrl-bcm2835", "GPIO header"},
      {"/sys/gpiochip/x", "parallel port"},  // named by its last part alone
      {"parport0", nullptr},
      {"gpiochip0", nullptr},
      {"SIM", nullptr},
  };
  for (const auto& c : cases) {
    std::string found;
    int count = 0;
    for (const LinkKind& kind : link_kinds()) {
      // Counts each match instead of stopping at the first, so that two kinds claiming the same
      // port show up as a count of 2.
      if (kind.recognises(c.port)) found = kind.name, ++count;
    }
    EXPECT_EQ(count, c.kind ? 1 : 0) << c.port;
    EXPECT_EQ(found, c.kind ? c.kind : "") << c.port;
  }
}

TEST_F(LinkSetupTest, DefaultIsTheVirtualPagerOnVirtualTime) {
  std::string error;
  auto setup = open(&error);
  ASSERT_TRUE(setup) << error;
  const std::string memory = (dir / "state/k55eedi/pager.bin").string();
  EXPECT_EQ(setup->description, "virtual pager, memory " + memory);
  ASSERT_NE(setup->pager(), nullptr);
  EXPECT_NE(dynamic_cast<VirtualClock*>(setup->clock.get()), nullptr);
  // The link's cable is the pager object itself, so what is sent on the link reaches the memory
  // the test can inspect.
  EXPECT_EQ(&setup->link().cable, static_cast<Cable*>(setup->pager()));
  setup.reset();  // one programme at a time on a pager
  // Naming the defaults outright must give the same virtual clock as leaving them unset.
  vars["K55EEDI_PORT"] = "sim";
  vars["K55EEDI_CLOCK"] = "sim";
  setup = open(&error);
  ASSERT_TRUE(setup) << error;
  EXPECT_NE(dynamic_cast<VirtualClock*>(setup->clock.get()), nullptr);
}

// A state folder below one that another user may write to could be theirs
// to steer: the programme stops and says what to fix.
TEST_F(LinkSetupTest, AStateFolderOthersCouldSteerIsRefused) {
  fs::create_directories(dir / "shared");
  // Set separately because the umask would trim the mode of a newly created folder.
  fs::permissions(dir / "shared", fs::perms::all);
  vars["XDG_STATE_HOME"] = (dir / "shared").string();
  std::string error;
  EXPECT_FALSE(open(&error));
  EXPECT_NE(error.find("can be written by other users: chmod go-w " + (dir / "shared").string()),
            std::string::npos)
      << error;
  // The refusal must come before anything is created below the shared folder.
  EXPECT_FALSE(fs::exists(dir / "shared" / "k55eedi"));
}

TEST_F(LinkSetupTest, MemoryFileFallsBackToHome) {
  vars["XDG_STATE_HOME"] = "relative/state";  // ignored: not absolute
  vars["HOME"] = dir.string();
  EXPECT_EQ(default_pager_file([this](const char* name) -> const char* {
              auto it = vars.find(name);
              return it == vars.end() ? nullptr : it->second.c_str();
            }),
            (dir / ".local/state/k55eedi/pager.bin").string());
}

// Without HOME the account's home folder counts: the memory, and the backups
// beside it, never land in whatever folder the programme was started from.
TEST_F(LinkSetupTest, MemoryFileWithoutHomeStaysInTheAccountsHome) {
  // The lookup knows no name at all. The account's home differs between machines, so just the
  // leading slash and the fixed tail are checked.
  const std::string path = default_pager_file([](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(path.ends_with("/.local/state/k55eedi/pager.bin")) << path;
}

// A pager starts as shipped, keeps what it was written, and the next run finds it.
TEST_F(LinkSetupTest, MemoryFileKeepsThePagerAcrossRuns) {
  const fs::path file = dir / "pager.bin";
  vars["K55EEDI_PAGER"] = file.string();
  Image written{};
  // The XOR gives each of the 128 addresses its own value (0 gives 0x5A, 127 gives 0x25), so a
  // shifted or repeated byte would be noticed.
  for (int i = 0; i < 128; ++i) written[i] = static_cast<uint8_t>(i ^ 0x5A);
  {
    // The first setup lives in this block alone and is gone before the second opens the same file,
    // so the bytes found later must have come from the file.
    std::string error;
    auto setup = open(&error);
    ASSERT_TRUE(setup) << error;
    EXPECT_EQ(setup->pager()->memory(), pager::as_shipped());
    Link link = setup->link();
    ini_pin(link);
    wr_page(link, written, 0);
    release_pin(link);
  }
  ASSERT_EQ(fs::file_size(file), static_cast<uintmax_t>(kConfigBytes));
  std::string error;
  auto setup = open(&error);
  ASSERT_TRUE(setup) << error;
  // Compares the 128 EEPROM bytes; the pager's memory goes on after them with the arrays, which
  // this test does not write.
  EXPECT_TRUE(std::equal(written.begin(), written.end(), setup->pager()->memory().begin()));
}

TEST_F(LinkSetupTest, RealTimeAndTraceAreChosen) {
  vars["K55EEDI_CLOCK"] = "real";
  vars["K55EEDI_TRACE"] = (dir / "t.vcd").string();
  vars["K55EEDI_PAGER_FAULT"] = "flip";
  std::string error;
  auto setup = open(&error);
  ASSERT_TRUE(setup) << error;
  EXPECT_NE(dynamic_cast<RealClock*>(setup->clock.get()), nullptr);
  EXPECT_TRUE(setup->trace);
  // The parts of the description are looked for one by one, so this test does not fix their order.
  EXPECT_NE(setup->description.find(", real time"), std::string::npos);
  EXPECT_NE(setup->description.find(", faults flip"), std::string::npos);
  EXPECT_NE(setup->description.find(", trace " + vars["K55EEDI_TRACE"]), std::string::npos);
  // The trace file is there as soon as the link is open, before any transfer.
  EXPECT_TRUE(fs::exists(dir / "t.vcd"));
}

TEST_F(LinkSetupTest, BadSettingsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    const char* value;
    const char* says;
  };
  // The escape and bell bytes in one port name must come back as the visible text \x1B and \x07,
  // so that printing the message cannot send the terminal a control sequence.
  const Case cases[] = {
      {"K55EEDI_PORT", "lpt1", "K55EEDI_PORT=lpt1: not a port"},
      {"K55EEDI_PORT", "", "K55EEDI_PORT is set but empty: name the port"},
      {"K55EEDI_PORT", "lpt\033]0;PWNED\007", "K55EEDI_PORT=lpt\\x1B]0;PWNED\\x07: not a port"},
      {"K55EEDI_PORT", "/dev/parport-none-here", "/dev/parport-none-here: no such device"},
      {"K55EEDI_PORT", "/dev/gpiochip-none-here", "/dev/gpiochip-none-here: no such GPIO chip"},
      {"K55EEDI_PORT", "gpio:no-such-label", "gpio:no-such-label: no GPIO chip has the label"},
      {"K55EEDI_PORT", "gpio:", "gpio:: no label"},
      {"K55EEDI_CLOCK", "fast", "K55EEDI_CLOCK=fast: unknown clock"},
      {"K55EEDI_PAGER_FAULT", "smoke", "K55EEDI_PAGER_FAULT: "},
      {"K55EEDI_TRACE", "/nonexistent-dir/t.vcd", "/nonexistent-dir/t.vcd: cannot write"},
  };
  const auto base = vars;
  for (const Case& c : cases) {
    // Each case starts from the fixture's settings again, so the one bad value is the sole cause
    // of the refusal.
    vars = base;
    vars[c.name] = c.value;
    std::string error;
    EXPECT_FALSE(open(&error)) << c.name;
    // Position 0 means the message begins with the expected words; what follows them is left open.
    EXPECT_EQ(error.find(c.says), 0u) << error;
  }
}

// A FIFO never holds the programme up: it is refused at once.
TEST_F(LinkSetupTest, AFifoIsRefusedWithoutWaiting) {
  const fs::path fifo = dir / "fifo";
  // Nothing opens the other end of this FIFO, so a plain blocking open would hang the test here
  // instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* name : {"K55EEDI_PAGER", "K55EEDI_TRACE"}) {
    SCOPED_TRACE(name);
    const auto base = vars;
    vars[name] = fifo.string();
    std::string error;
    EXPECT_FALSE(open(&error));
    EXPECT_NE(error.find(fifo.string()), std::string::npos) << error;
    EXPECT_NE(error.find("a FIFO, not a regular file"), std::string::npos) << error;
    vars = base;
  }
}

// A folder is a box of pagers: the next is connected when asked, the same
// again on a reconnect, each pager's faults file for one connection only.
TEST_F(LinkSetupTest, ABoxConnectsItsPagersInTurn) {
  const fs::path box = dir / "box";
  vars["K55EEDI_PAGER"] = box.string() + "/";
  vars["K55EEDI_PAGER_FAULT"] = "flip";
  vars["K55EEDI_TRACE"] = (dir / "t.vcd").string();
  fs::create_directories(box);
  // Waits for the second pager: the first must connect with the general fault alone, the second
  // with flip and nopower joined.
  std::ofstream(box / "0002.faults") << "nopower\n";
  std::string error;
  auto setup = open(&error);
  ASSERT_TRUE(setup) << error;
  EXPECT_EQ(setup->description, "virtual pager, memory " + (box / "0001.bin").string() +
                                    ", faults flip, trace " + vars["K55EEDI_TRACE"]);
  Link first = setup->link();
  EXPECT_EQ(power_detect(first), 1);
  ASSERT_TRUE(setup->connect_next(&error)) << error;
  EXPECT_EQ(setup->description, "virtual pager, memory " + (box / "0002.bin").string() +
                                    ", faults flip,nopower, trace " + vars["K55EEDI_TRACE"]);
  // The faults file is used up by the connection that read it, which is why the reconnect below
  // finds the same pager with power again.
  EXPECT_FALSE(fs::exists(box / "0002.faults"));
  Link second = setup->link();
  EXPECT_EQ(power_detect(second), 0);
  // Taken before the reconnect, so that growth after ini_pin shows the trace still records the
  // newly connected pager.
  const auto traced = fs::file_size(dir / "t.vcd");
  ASSERT_TRUE(setup->reconnect(&error)) << error;
  Link again = setup->link();
  EXPECT_EQ(power_detect(again), 1);
  ini_pin(again);
  EXPECT_GT(fs::file_size(dir / "t.vcd"), traced);  // the trace follows the pager
  EXPECT_TRUE(fs::exists(box / "0001.bin"));
  EXPECT_TRUE(fs::exists(box / "0002.bin"));

  // An unknown fault must stop the connection, with a message that begins with the path of the
  // file to mend.
  std::ofstream(box / "0003.faults") << "smoke";
  EXPECT_FALSE(setup->connect_next(&error));
  EXPECT_EQ(error.find((box / "0003.faults").string() + ": "), 0u) << error;
}

// A wiring that cannot be is refused before any chip is opened.
TEST_F(LinkSetupTest, GpioWiringIsCheckedFirst) {
  // This chip does not exist and would bring its own error, so getting the wiring message instead
  // proves which check runs first.
  vars["K55EEDI_PORT"] = "/dev/gpiochip-none-here";
  vars["K55EEDI_GPIO"] = "reset=17,scl=17";
  std::string error;
  EXPECT_FALSE(open(&error));
  EXPECT_EQ(error, "K55EEDI_GPIO: line 17 is given to both reset and scl");
}

TEST_F(LinkSetupTest, MemoryFileOfTheWrongSizeIsRefused) {
  const fs::path file = dir / "short.bin";
  // Nine bytes, where a memory file holds kConfigBytes; the error must name the file.
  std::ofstream(file, std::ios::binary) << "too short";
  vars["K55EEDI_PAGER"] = file.string();
  std::string error;
  EXPECT_FALSE(open(&error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace k55
