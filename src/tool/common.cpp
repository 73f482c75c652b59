#include "tool/common.h"

#include "codec/decode.h"
#include "files/configfile.h"

namespace k55 {

bool load_read_side(const std::string& path, Images& img, Streams io) {
  if (loadconfig(path.c_str(), img) == 1) return true;
  io.err << "k55tool: cannot read " << path << "\n";
  return false;
}

void decode(const Images& img, Record& rec) {
  initram(rec);
  conv_databufin(rec, img);
}

bool save_side(const std::string& path, const Image& image, const Cells& a1, const Cells& a2,
               const Cells& a3, Streams io) {
  FileSave save(path.c_str());
  const bool good = save.savefile(image.data(), "wb", sizeof image) == 1 &&
                    save.savefile(a1.data(), "ab", sizeof a1) == 1 &&
                    save.savefile(a2.data(), "ab", sizeof a2) == 1 &&
                    save.savefile(a3.data(), "ab", sizeof a3) == 1 && save.commit() == 1;
  if (!good) io.err << "k55tool: cannot write " << path << "\n";
  return good;
}

bool refused_by_check(const Images& img, const std::string& path, bool force, const char* forced,
                      Streams io) {
  const std::vector<std::string> found = check_findings(img);
  if (found.empty() || force) return false;
  io.err << "k55tool: " << path << " fails the check:\n";
  for (const std::string& f : found) io.err << "  " << f << "\n";
  io.err << "k55tool: nothing written; --force " << forced << "\n";
  return true;
}

}  // namespace k55
