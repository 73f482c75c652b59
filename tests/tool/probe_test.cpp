// k55tool probe: which step names each fault of the pager, and that nothing
// is written.
#include <gtest/gtest.h>

#include <algorithm>

#include "json_parse.h"
#include "tool_support.h"

namespace k55::test {
namespace {

// Runs the probe command on a simulated pager with chosen faults and compares the failed steps,
// the exit status and the memory file. The JSON output is reduced to a list of step names for the
// fault table, while the plain output is checked by its lines. Status 1 means that a step failed,
// 2 that the port could not be opened at all.
class ProbeTest : public ToolTest {};

// The steps that failed, in order, from --json.
std::vector<std::string> failed_steps(const Output& o) {
  std::vector<std::string> failed;
  const std::optional<Json> doc = JsonReader::parse(o.out);
  // Output that does not parse becomes a list entry, so the comparison fails and shows the text
  // instead of following a null pointer.
  if (!doc || doc->find("steps") == nullptr) return {"unparsable: " + o.out};
  for (const Json& step : doc->find("steps")->items) {
    if (step.find("ok")->truth) continue;
    failed.push_back(step.find("step")->text);
    // A failed step without a hint adds an extra entry, which makes the comparison with the
    // expected names fail.
    if (step.find("hint") == nullptr) failed.push_back("(no hint)");
  }
  return failed;
}

TEST_F(ProbeTest, NamesTheStepEachFaultFailsAndWritesNothing) {
  struct Case {
    const char* fault;
    int status;
    std::vector<std::string> failed;
  };
  // The last case passes with three faults at once: memory that takes no writes and a flipped bit
  // do not fail any step of the probe.
  const Case cases[] = {
      {"", 0, {}},
      {"nopower", 1, {"power"}},
      {"noeeprom", 1, {"eeprom-ack", "eeprom-read"}},
      {"no5001", 1, {"pcf5001-read"}},
      {"eeprom-readonly,5001-readonly,flip", 0, {}},
  };
  Bytes memory = shipped();
  memory[3] ^= 0x5a;  // not what a write of defaults would leave
  for (const Case& c : cases) {
    // Written anew for every case, so each starts from the same memory. Its checksum is not mended
    // after the change, and the probe still passes.
    const std::string pager = write("pager.bin", memory);
    const Output o =
        run({"probe", "--json"}, {{"K55EEDI_PAGER", pager}, {"K55EEDI_PAGER_FAULT", c.fault}});
    EXPECT_EQ(o.status, c.status) << c.fault << o.err;
    EXPECT_EQ(failed_steps(o), c.failed) << c.fault;
    const std::optional<Json> doc = JsonReader::parse(o.out);
    ASSERT_TRUE(doc && doc->find("link")) << o.out;
    EXPECT_EQ(doc->find("link")->text, "virtual pager, memory " + pager +
                                           (*c.fault ? std::string(", faults ") + c.fault : ""));
    EXPECT_EQ(read("pager.bin"), memory) << c.fault;
  }
}

TEST_F(ProbeTest, OneLinePerStepWithTheHintOfAFailure) {
  const Output all = run({"probe"}, {{"K55EEDI_PAGER", path("pager.bin")}});
  EXPECT_EQ(all.status, 0);
  // Counts line ends, so the last line must have one too; seven are expected on a pager without
  // faults.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 7) << all.out;
  EXPECT_EQ(all.out.find("FAILED"), std::string::npos) << all.out;
  const Output none =
      run({"probe"}, {{"K55EEDI_PAGER", path("pager.bin")}, {"K55EEDI_PAGER_FAULT", "no5001"}});
  EXPECT_NE(none.out.find("PCF5001 read of array 1: FAILED (every array cell read as 1"),
            std::string::npos)
      << none.out;
}

TEST_F(ProbeTest, APortThatCannotBeOpenedExitsTwo) {
  const Output o = run({"probe"}, {{"K55EEDI_PORT", path("no-such-port")}});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("no such device"), std::string::npos) << o.err;
  // The failure goes to the error stream alone, so a reader of the normal output does not get half
  // a report.
  EXPECT_EQ(o.out, "");
}

}  // namespace
}  // namespace k55::test
