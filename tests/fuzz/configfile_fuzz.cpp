// A configuration file of every size and content through the load: each of
// the four steps takes its bytes from the file, a byte beyond its end as
// 0xFF, and the write side is left alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/configfile.h"
#include "model/images.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

const std::filesystem::path& scratch_folder() {
  // One folder, in the working one, used again by every run: the fuzzer
  // may end without running any clean-up.
  static const std::filesystem::path folder = std::filesystem::absolute("scratch-configfile");
  std::filesystem::create_directories(folder);
  return folder;
}

uint8_t expected(const uint8_t* data, size_t size, size_t at) {
  return at < size ? data[at] : 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = (scratch_folder() / "CONFIG").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(data, 1, size, file) == size);
  require(std::fclose(file) == 0);

  k55::Images img{};
  require(k55::loadconfig(path.c_str(), img) == 1);
  for (size_t i = 0; i < img.databufin.size(); ++i)
    require(img.databufin[i] == expected(data, size, i));
  const k55::Cells* arrays[] = {&img.rarray1, &img.rarray2, &img.rarray3};
  for (size_t n = 0; n < 3; ++n) {
    for (size_t i = 0; i < arrays[n]->size(); ++i)
      require((*arrays[n])[i] == expected(data, size, 128 + 38 * n + i));
  }
  // The write side is never touched by a load.
  require(img.databufout == k55::Image{});
  return 0;
}
