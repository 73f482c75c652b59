// k55tool's command line from arbitrary input: the words are the input split
// at NUL bytes. Everything runs in a folder of the fuzzer's own that holds one
// sound configuration file, IN: a word with a slash loses it, so no name
// leaves the folder, and the link is never reached (K55EEDI_PORT names no
// port). Whatever the words, the exit status is one of 0, 1 and 2, a status
// of 2 comes with its reason on the error stream, and IN changes only when a
// word names it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pager/virtual_pager.h"
#include "tool/tool.h"

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<uint8_t> in_bytes() {
  const k55::pager::Memory m = k55::pager::as_shipped();
  return {m.begin(), m.end()};
}

const fs::path& scratch_folder() {
  // One folder, in the working one, used again by every run: the fuzzer
  // may end without running any clean-up.
  static const fs::path folder = std::filesystem::absolute("scratch-tool_args");
  std::filesystem::create_directories(folder);
  return folder;
}

// Only IN, as it was: whatever the last run wrote goes.
void reset_scratch_folder() {
  for (const auto& entry : fs::directory_iterator(scratch_folder())) {
    if (entry.path().filename() != "IN") fs::remove_all(entry.path());
  }
  const std::vector<uint8_t> bytes = in_bytes();
  std::ofstream(scratch_folder() / "IN", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The fuzzer's own folder is the working one while a command runs; the
// fuzzer itself finds its corpus by the names it was given.
class InScratchFolder {
 public:
  InScratchFolder() : home_(fs::current_path()) { fs::current_path(scratch_folder()); }
  ~InScratchFolder() { fs::current_path(home_); }

 private:
  fs::path home_;
};

std::vector<std::string> words_of(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size && words.size() < 40; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0') {
      words.emplace_back();
    } else {
      words.back().push_back(c == '/' ? '_' : c);
    }
  }
  // A lone "-" may stand for a standard stream, which the fuzzer must not wait on.
  for (std::string& w : words)
    if (w == "-") w = "IN";
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_scratch_folder();
  const std::vector<std::string> args = words_of(data, size);
  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  {
    InScratchFolder in_scratch;
    status = k55::run_tool(args, {out, err}, [](const char* name) -> const char* {
      if (std::strcmp(name, "K55EEDI_PORT") == 0) return "fuzz";
      return nullptr;
    });
  }
  require(status >= 0 && status <= 2);
  require(status != 2 || !err.str().empty());
  std::ifstream in(scratch_folder() / "IN", std::ios::binary);
  const std::vector<uint8_t> now{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
  require(now == in_bytes() || std::find(args.begin(), args.end(), "IN") != args.end());
  return 0;
}
