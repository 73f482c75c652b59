// The status line below the screen, fed by the commands as they run through
// k55eedi's observer, which keeps each transfer before it is drawn.
#include "app/status_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/transfer_keeper.h"
#include "codec/decode.h"
#include "console/keys.h"
#include "files/history.h"
#include "files/scratch.h"
#include "support/rig.h"

namespace k55 {
namespace {

struct Watched {
  explicit Watched(pager::Faults faults = {})
      : rig(pager::as_shipped(), faults),
        status("virtual pager", [this](const std::string& t) { shown.push_back(t); }),
        kept(status, [this](TransferOutcome& outcome, const Images& img, std::string*) {
          backed_up = img;
          outcome.backup = "B";
          return true;
        }) {
    rig.sys.observer = &kept;
    rig.sys.link.meter = &status;
  }
  test::Rig rig;
  std::vector<std::string> shown;
  Images backed_up{};
  StatusLine status;
  TransferKeeper kept;
};

TEST(StatusLine, NamesTheLinkAtFirst) {
  Watched w;
  EXPECT_EQ(w.status.text(), " Link: virtual pager");
}

TEST(StatusLine, AWriteShowsItsProgressToTheLastCellAndIsVerified) {
  Watched w;
  w.rig.start();
  w.rig.keys({key::F1});
  ASSERT_EQ(w.rig.text(24, 2, 17), " Verifying...ok!");
  EXPECT_EQ(w.shown.front(), " Link: virtual pager");
  EXPECT_EQ(w.shown.at(1), " [....................]  EEPROM 0/256 bytes  arrays 0/228 cells");
  const auto full =
      std::find(w.shown.begin(), w.shown.end(),
                " [####################]  EEPROM 256/256 bytes  arrays 228/228 cells");
  ASSERT_NE(full, w.shown.end());
  // The bytes are done first (the read-back's arrays come last): the bar
  // stays until the cells are done too.
  for (auto at = w.shown.begin() + 1; at != full; ++at) EXPECT_EQ(at->rfind(" [", 0), 0u) << *at;
  EXPECT_EQ(w.status.text(), " Verified. Link: virtual pager");
}

TEST(StatusLine, AFailedWriteNamesItsFirstDifference) {
  struct Case {
    pager::Faults faults;
    std::string text;
  };
  const Case cases[] = {
      {{.flip = true},
       " 1 byte, 0 cells differ. Message tone B (EEPROM byte 16): wrote 0x0F, read 0x0E"},
      {{.noeeprom = true}, "All read 0xFF: nothing answered"},
  };
  for (const Case& c : cases) {
    Watched w(c.faults);
    w.rig.start();
    // A change, so that a pager that takes nothing reads back the old bytes.
    w.rig.keys({key::PgDn, key::Down, key::Right});
    w.rig.type("0");
    w.rig.keys({key::F1});
    ASSERT_EQ(w.rig.text(24, 2, 19), " Verifying...fail!");
    const size_t at = w.status.text().find(c.text);
    ASSERT_NE(at, std::string::npos) << w.status.text();
    // Within the 80 columns of the terminal, where the line is cut.
    EXPECT_LE(at + c.text.size(), 80u) << w.status.text();
  }
}

// A memory file that cannot be written takes nothing, as a pager that does
// not take the data; the reason comes first on the line.
TEST(StatusLine, AStoreThatDidNotTakeFailsTheWriteWithItsReason) {
  Watched w;
  w.rig.pager.on_store([](const pager::Memory&) { return false; });
  int asked = 0;
  w.kept.on_store_error([&asked] { return ++asked == 1 ? "" : "No space left on device"; });
  w.rig.start();
  w.rig.keys({key::PgDn, key::Down, key::Right});
  w.rig.type("0");
  w.rig.keys({key::F1});
  ASSERT_EQ(w.rig.text(24, 2, 19), " Verifying...fail!");
  EXPECT_EQ(w.status.text().rfind(" Memory file not written: No space left on device. ", 0), 0u)
      << w.status.text();
  EXPECT_EQ(w.rig.pager.memory(), pager::as_shipped());
  w.rig.keys({key::Space, key::F2});
  EXPECT_EQ(w.backed_up.databufin, w.rig.sys.img.databufin);
  EXPECT_TRUE(std::equal(w.backed_up.databufin.begin(), w.backed_up.databufin.end(),
                         pager::as_shipped().begin()))
      << "F2 shows what the memory holds";
}

TEST(StatusLine, AnArrayReadEndsWithTheLinkAgain) {
  Watched w;
  w.rig.start5001();
  w.rig.keys5001({key::F2});
  ASSERT_EQ(w.rig.text(15, 16, 38), "Read from PCF5001...ok!");
  EXPECT_EQ(w.shown.at(w.shown.size() - 2), " [####################]  arrays 114/114 cells");
  EXPECT_EQ(w.status.text(), " Done. Link: virtual pager");
}

TEST(StatusLine, AnArrayReadOfOnlyOnesSaysNothingMayHaveAnswered) {
  Watched w({.no5001 = true});
  w.rig.start5001();
  w.rig.keys5001({key::F2});
  ASSERT_EQ(w.rig.text(15, 16, 38), "Read from PCF5001...ok!");
  EXPECT_EQ(w.status.text(), " Every cell read 1: nothing may have answered. Link: virtual pager");
}

// The PCF5001 programmer starts with zeros: until F2 reads the pager's
// arrays, the status line says that F1 writes them as shown, and which fixed
// cells of array 3 they break.
TEST(StatusLine, ArraysNotReadAreToldWithTheFixedCellsTheyBreak) {
  Watched w;
  w.rig.start5001();
  const std::string unread =
      " F1 writes the arrays as shown: they were not read from the pager (F2 reads them).";
  EXPECT_EQ(w.status.text(), unread +
                                 " Array 3's fixed cells out of order: cell 6 (fixed 1), 8 "
                                 "(fixed 1), 37 (fixed 1).");
  // Cell 6 of array 3 set, as the operator would mend it.
  w.rig.keys5001({key::Down, key::Down});
  for (int i = 0; i < 6; ++i) w.rig.keys5001({key::Right});
  w.rig.keys5001({key::Space});
  EXPECT_EQ(w.status.text(),
            unread + " Array 3's fixed cells out of order: cell 8 (fixed 1), 37 (fixed 1).");
  w.rig.keys5001({key::F2, key::Space});
  EXPECT_EQ(w.status.text(), " Done. Link: virtual pager") << "the read's, no notice after it";
}

TEST(StatusLine, AReadIsKeptAsABackupBeforeItIsChecked) {
  Watched w;
  w.rig.start();
  w.rig.keys({key::F2});
  const pager::Memory m = pager::as_shipped();
  EXPECT_TRUE(std::equal(w.backed_up.databufin.begin(), w.backed_up.databufin.end(), m.begin()));
  EXPECT_TRUE(std::equal(w.backed_up.rarray3.begin(), w.backed_up.rarray3.end(), m.begin() + 204));
  EXPECT_EQ(w.status.text(), " Read kept as B");
}

class StatusLineFiles : public test::ScratchDir {};

TEST_F(StatusLineFiles, NamesWhatWasSavedOrLoadedAndWhyNot) {
  Watched w;
  w.rig.start();
  w.rig.keys({key::F3});
  w.rig.type("cfg");
  w.rig.keys({key::Enter});
  ASSERT_EQ(w.rig.text(24, 2, 23), " Saving to file... ok!");
  EXPECT_EQ(w.status.text(), " Saved CFG");
  w.rig.keys({key::Enter, key::F4});
  w.rig.type("cfg");
  w.rig.keys({key::Enter});
  EXPECT_EQ(w.status.text(), " Loaded CFG");
  w.rig.keys({key::F4});
  w.rig.type("nofile");
  w.rig.keys({key::Enter});
  // The message line keeps its own words; the status line says why.
  ASSERT_EQ(w.rig.text(24, 2, 34), " Loading file... load file error!");
  EXPECT_EQ(w.status.text(), " Cannot load NOFILE: No such file or directory");
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  w.rig.keys({key::Enter, key::F4});
  w.rig.type("fifo");
  w.rig.keys({key::Enter});
  EXPECT_EQ(w.status.text(),
            " Cannot load FIFO: a FIFO, not a regular file: give a configuration file");
  w.rig.keys({key::Enter, key::F3});
  w.rig.type("nodir/cfg");
  w.rig.keys({key::Enter});
  ASSERT_EQ(w.rig.text(24, 2, 37), " Saving to file... write file error!");
  EXPECT_EQ(w.status.text(), " Cannot save nodir/CFG: No such file or directory");
}

// A file that fails its check is loaded only on Y; the line says which.
TEST_F(StatusLineFiles, ALoadAnsweredNSaysNothingWasLoadedAndWhy) {
  pager::Memory damaged = pager::as_shipped();
  damaged[127] ^= 0x01;
  test::ScratchDir::write("box.cfg", test::Bytes(damaged.begin(), damaged.end()));
  struct Case {
    const char* answer;
    std::string text;
  };
  const Case cases[] = {
      {"n", " Nothing loaded from box.cfg: checksum error, answered N"},
      {"y", " Loaded box.cfg despite its checksum error"},
  };
  for (const Case& c : cases) {
    Watched w;
    w.rig.start();
    w.rig.keys({key::F4});
    w.rig.type("box.cfg");
    w.rig.keys({key::Enter});
    ASSERT_EQ(w.rig.text(24, 2, 33), " Checksum error! Continue? (Y/N)");
    EXPECT_EQ(w.status.text().find(" Loaded"), std::string::npos) << w.status.text();
    w.rig.type(c.answer);
    EXPECT_EQ(w.status.text(), c.text);
    // A read's question leaves the line to the read.
    w.rig.keys({key::F2});
    EXPECT_EQ(w.status.text(), " Read kept as B");
  }
}

// A command that ends before it reaches the pager or a file says nothing of
// the command before it.
TEST(StatusLine, ARefusedCommandDoesNotShowTheOutcomeOfTheOneBefore) {
  Watched w;
  w.rig.start();
  w.rig.keys({key::F1});
  ASSERT_EQ(w.status.text(), " Verified. Link: virtual pager");
  w.rig.keys({key::Enter});
  w.rig.type("0000001");
  for (uint16_t command : {key::F1, key::F3}) {
    w.rig.keys({command});
    ASSERT_EQ(w.rig.text(24, 2, 17), " Adr. input err!");
    EXPECT_EQ(w.status.text(), " Link: virtual pager");
    w.rig.keys({key::Enter});
  }
}

// A pager that takes the EEPROM but not the arrays has not verified.
TEST(StatusLine, AWriteWhoseArraysDifferIsNotVerified) {
  Watched w({.readonly5001 = true});
  w.rig.start();
  w.rig.type("0000016");
  w.rig.keys({key::F1});
  ASSERT_EQ(w.rig.text(24, 2, 19), " Verifying...fail!");
  EXPECT_EQ(w.status.text().rfind(" 0 bytes, ", 0), 0u) << w.status.text();
  EXPECT_NE(w.status.text().find("cells differ"), std::string::npos) << w.status.text();
}

// What the operator is told at the end when the pager had no power.
TEST(StatusLine, NoPowerKeepsTheEditsAndTellsWhereAtTheEnd) {
  Watched w({.nopower = true});
  Images kept{};
  w.kept.on_power_lost([&kept](const Images& img) {
    kept = img;
    return std::string("kept in U");
  });
  w.rig.start();
  w.rig.type("0000016");
  EXPECT_EQ(w.kept.parting_words(), "");
  w.rig.keys({key::F1, key::Enter});
  ASSERT_TRUE(w.rig.ended());
  EXPECT_EQ(w.kept.parting_words(), "kept in U");
  EXPECT_EQ(kept.databufout[127], checksum126(kept.databufout));

  Watched refused({.nopower = true});
  refused.rig.start();
  refused.rig.type("0000001");
  refused.rig.keys({key::F2, key::Enter});
  ASSERT_TRUE(refused.rig.ended());
  EXPECT_EQ(refused.kept.parting_words().rfind(
                "the configuration on the screen could not be kept: Adr. input err!", 0),
            0u)
      << refused.kept.parting_words();
}

// Every transfer of both modes, as k55eedi's observer hears its outcome, is a
// line of the history.
class StatusLineHistory : public test::ScratchDir {
 protected:
  // The history after `run` in a programme with these faults.
  std::vector<HistoryLine> kept(pager::Faults faults, bool mode5001, void (*run)(Watched&)) {
    std::filesystem::remove("history.jsonl");
    History history("history.jsonl");
    Watched w(faults);
    w.kept.keep_history(&history, mode5001 ? "k55eedi 5001" : "k55eedi", "virtual pager");
    if (mode5001) {
      w.rig.start5001();
    } else {
      w.rig.start();
    }
    run(w);
    EXPECT_EQ(history.take_problem(), "");
    std::vector<int> damaged;
    std::string error;
    auto lines = read_history("history.jsonl", &damaged, &error);
    EXPECT_TRUE(lines && damaged.empty()) << error;
    return lines.value_or(std::vector<HistoryLine>{});
  }
};

std::string numbers_of(const HistoryLine& line) {
  std::string text;
  for (const PagerNumber& n : line.numbers) text += std::to_string(n.address) + ":" + n.pn + " ";
  return text;
}

TEST_F(StatusLineHistory, EveryTransferOfBothModesIsKept) {
  const std::string shipped_numbers = "0:2004000 1:2004008 2:2004016 3:2004024 ";
  const std::string cleared = "1:0000000 2:0000000 3:0000000 ";
  struct Case {
    const char* what;
    pager::Faults faults;
    bool mode5001;
    void (*run)(Watched&);
    const char* programme;
    const char* command;
    const char* outcome;
    std::string numbers;
    const char* difference;
    const char* reason;
    const char* backup;
  };
  auto f1 = [](Watched& w) { w.rig.keys({key::F1}); };
  auto f2 = [](Watched& w) { w.rig.keys({key::F2}); };
  auto f1_5001 = [](Watched& w) { w.rig.keys5001({key::Space, key::F1}); };
  auto f2_5001 = [](Watched& w) { w.rig.keys5001({key::F2}); };
  const Case cases[] = {
      {"F1", {}, false, f1, "k55eedi", "F1", "verified", shipped_numbers, "", "", ""},
      {"F1 that fails",
       {.flip = true},
       false,
       f1,
       "k55eedi",
       "F1",
       "failed",
       shipped_numbers,
       "Message tone B (EEPROM byte 16): wrote 0xCF, read 0xCE",
       "",
       ""},
      {"F2", {}, false, f2, "k55eedi", "F2", "read", shipped_numbers, "", "", "B"},
      {"F2 of nothing",
       {.noeeprom = true},
       false,
       f2,
       "k55eedi",
       "F2",
       "failed",
       shipped_numbers,
       "",
       "every EEPROM byte read as 0xFF: nothing answered on the serial-EEPROM lines",
       "B"},
      // The cells start at 0, but bit 0 of array 1 is set: address 1 inactive.
      {"5001 F1", {}, true, f1_5001, "k55eedi 5001", "F1", "verified", cleared, "", "", ""},
      {"5001 F1 that fails",
       {.readonly5001 = true},
       true,
       f1_5001,
       "k55eedi 5001",
       "F1",
       "failed",
       cleared,
       "Address 1 Active (array 1 cell 0): wrote 1, read 0",
       "",
       ""},
      {"5001 F2", {}, true, f2_5001, "k55eedi 5001", "F2", "read", shipped_numbers, "", "", ""},
      {"5001 F2 of nothing",
       {.no5001 = true},
       true,
       f2_5001,
       "k55eedi 5001",
       "F2",
       "failed",
       "",
       "",
       "every array cell read as 1: nothing answered on the PCF5001 lines",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<HistoryLine> lines = kept(c.faults, c.mode5001, c.run);
    ASSERT_EQ(lines.size(), 1u);
    const HistoryLine& l = lines[0];
    EXPECT_EQ(l.programme, c.programme);
    EXPECT_EQ(l.command, c.command);
    EXPECT_EQ(l.link, "virtual pager");
    EXPECT_EQ(l.outcome, c.outcome);
    EXPECT_EQ(numbers_of(l), c.numbers);
    EXPECT_EQ(l.difference, c.difference);
    EXPECT_EQ(l.reason, c.reason);
    EXPECT_EQ(l.backup, c.backup);
    EXPECT_EQ(l.time.size(), 20u) << l.time;
  }
}

// The transfer goes on as ever; the status line tells of the history once,
// after what the transfer came to.
TEST_F(StatusLineHistory, AHistoryThatCannotBeWrittenIsToldOnceOnTheStatusLine) {
  std::filesystem::create_directory("history.jsonl");
  History history("history.jsonl");
  std::filesystem::create_symlink("history.jsonl", "linked.jsonl");
  History linked("linked.jsonl");
  linked.append({.programme = "k55eedi", .command = "F1", .outcome = "verified"});
  EXPECT_EQ(linked.take_problem(),
            "cannot open linked.jsonl: a symbolic link, which a file of the state folder never is: "
            "put the file itself there");
  Watched w;
  w.kept.keep_history(&history, "k55eedi", "virtual pager");
  w.rig.start();
  w.rig.keys({key::F1});
  ASSERT_EQ(w.rig.text(24, 2, 17), " Verifying...ok!");
  EXPECT_EQ(w.status.text(),
            " Verified. History not written: cannot open history.jsonl: a folder, not a regular "
            "file. Link: virtual pager");
  w.rig.keys({key::Space, key::F2});
  EXPECT_EQ(w.status.text(), " Read kept as B");
  EXPECT_EQ(w.rig.pager.memory(), pager::as_shipped());
}

// On a full disk the first F2 can keep neither the backup nor the history:
// the backup comes first, as what happened to this read.
TEST(StatusLine, ABackupThatCannotBeKeptIsToldBeforeTheHistory) {
  StatusLine status("virtual pager", nullptr);
  status.read_ended({.verdict = "read"},
                    {.history = "cannot open history.jsonl: No space left on device",
                     .store = "",
                     .backup = "cannot write a backup in b: No space left on device"});
  EXPECT_EQ(status.text(),
            " No backup of this read: cannot write a backup in b: No space left on device. History "
            "not written: cannot open history.jsonl: No space left on device.");
}

}  // namespace
}  // namespace k55
