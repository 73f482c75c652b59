// Test helpers for batch: a box of virtual pagers, the run's options, the
// journal read back line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "json_parse.h"
#include "tool/batch.h"
#include "tool/common.h"
#include "tool_support.h"

namespace k55::test {

// The shipped configuration numbers its four active addresses 2004000,
// 2004008, 2004016 and 2004024; a step of 32 keeps the pagers apart.
inline constexpr int64_t kFirst = 2004000;
inline constexpr int64_t kApart = 32;

inline const Command& batch_row() {
  for (const Command& command : tool_commands())
    if (std::string(command.name) == "batch") return command;
  throw std::logic_error("no batch in the table of commands");
}

class BatchTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    config = write("box.bin", shipped());
  }
  std::vector<std::pair<std::string, std::string>> env(const std::string& box) const {
    return {{"K55EEDI_PAGER", path(box) + "/"}, {"XDG_STATE_HOME", path("state")}};
  }
  Output batch(const std::vector<std::string>& options, const std::string& input,
               const std::string& box = "box") const {
    std::vector<std::string> args{"batch", config};
    args.insert(args.end(), options.begin(), options.end());
    return run_with_input(input, args, env(box));
  }
  // The same run through batch_command, with seams of the test's own.
  Output batch_with(const std::vector<std::string>& options, const std::string& input,
                    const BatchSeams& seams, const std::string& box = "box") const {
    std::vector<std::string> args{"batch", config};
    args.insert(args.end(), options.begin(), options.end());
    const Parsed parsed = parse(args, batch_row());
    EXPECT_EQ(parsed.problem, "");
    std::string error;
    const std::optional<BatchOptions> o = batch_options(parsed, &error);
    EXPECT_TRUE(o) << error;
    if (!o) return {};
    const auto vars = env(box);
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    Output result;
    result.status = batch_command(
        *o,
        [&vars](const char* name) -> const char* {
          for (const auto& [key, value] : vars)
            if (key == name) return value.c_str();
          return nullptr;
        },
        in, {out, err, in}, seams);
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  // Every line of the journal, parsed, the run's description first.
  std::vector<Json> journal(const std::string& name = "run.jsonl") const {
    return json_lines(path(name));
  }
  // The outcome lines of the attempts, each checked to follow its own
  // "started" line.
  std::vector<Json> outcomes(const std::string& name = "run.jsonl") const {
    const std::vector<Json> lines = journal(name);
    std::vector<Json> found;
    EXPECT_FALSE(lines.empty());
    for (size_t i = 1; i < lines.size(); ++i) {
      const Json* outcome = lines[i].find("outcome");
      if (outcome != nullptr && outcome->text == "started") continue;
      found.push_back(lines[i]);
      if (outcome == nullptr || outcome->text == "skipped") continue;
      const Json* before = lines[i - 1].find("outcome");
      EXPECT_TRUE(before != nullptr && before->text == "started") << "journal line " << i + 1;
    }
    return found;
  }
  // The number of `address` (0 to 3) that the memory file holds.
  std::string number_in(const std::string& file, int address) const {
    std::ostringstream out;
    std::ostringstream err;
    Images img;
    if (!load_read_side(path(file), img, {out, err})) return err.str();
    Record rec;
    decode(img, rec);
    return std::string(rec.address[address].pn, 7);
  }
  std::string config;
};

inline std::string pn(int64_t number) {
  return std::to_string(number);
}

inline std::string text(const Json& line, const char* name) {
  const Json* member = line.find(name);
  return member != nullptr ? member->text : std::string("(none)");
}

inline int64_t pager_of(const Json& line) {
  const Json* member = line.find("pager");
  return member != nullptr ? static_cast<int64_t>(member->number) : -1;
}

inline std::string box_file(const std::string& box, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/%04d.bin", n);
  return box + name;
}

}  // namespace k55::test
