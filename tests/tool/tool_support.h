// Test helpers for k55tool: a scratch folder, configuration files built byte
// by byte, and a command run with its output caught.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "json_parse.h"
#include "pager/virtual_pager.h"
#include "tool/tool.h"

namespace k55::test {

using Bytes = std::vector<uint8_t>;

// Byte 127 of a sound image: the complement of the sum of bytes 0 to 126.
inline void seal(Bytes& file) {
  uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + file[i]);
  file[127] = static_cast<uint8_t>(~sum);
}

// The file a save writes right after start.
inline Bytes shipped() {
  const pager::Memory m = pager::as_shipped();
  return Bytes(m.begin(), m.end());
}

inline constexpr int kArray1 = 128;
inline constexpr int kArray2 = 166;
inline constexpr int kArray3 = 204;

// Every line of a file of JSON lines (a journal, the history), parsed.
inline std::vector<Json> json_lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<Json> lines;
  for (std::string line; std::getline(in, line);) {
    std::optional<Json> j = JsonReader::parse(line);
    EXPECT_TRUE(j) << "not JSON: " << line;
    if (j) lines.push_back(*j);
  }
  return lines;
}

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "k55tool.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }
  Bytes read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  // The whole command line, with an environment of the test's own.
  Output run(const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    return run_with_input("", args, env);
  }
  // The same with `input` as standard input.
  Output run_with_input(const std::string& input, const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    Output o;
    // The state (backups, history) stays in the scratch folder unless the
    // test names another.
    const std::string state = path("state");
    o.status = run_tool(args, {out, err, in}, [&env, &state](const char* name) -> const char* {
      for (const auto& [key, value] : env)
        if (key == name) return value.c_str();
      return std::string_view(name) == "XDG_STATE_HOME" ? state.c_str() : nullptr;
    });
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  std::filesystem::path dir_;
};

}  // namespace k55::test
