#include "tool/common.h"

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/pagernum.h"
#include "files/configfile.h"

namespace k55 {

namespace {

constexpr const char* kRangeError =
    " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)";
constexpr const char* kSameError = " Same address error!  Please re-enter the address.";
constexpr const char* kFrameError =
    " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!";

}  // namespace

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

uint8_t encode_record(Record& rec, Images& img) {
  deflt5001warray3(img);
  return conv_databufout(rec, img);
}

int refused_address(uint8_t code) {
  if (code <= 3) return code;
  if (code <= 6) return code - 4;
  return code == 8 ? 2 : 0;
}

const char* refusal_message(uint8_t code) {
  if (code <= 3) return kRangeError;
  return code <= 6 ? kSameError : kFrameError;
}

std::string refusal(uint8_t code, const Record& rec) {
  const int address = refused_address(code);
  return "Address " + std::to_string(address + 1) + " (PN " +
         std::string(rec.address[address].pn, 7) + "):" + refusal_message(code);
}

}  // namespace k55
