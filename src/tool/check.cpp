// The check of a loaded configuration, as the programme's load makes it.
#include <string>

#include "codec/array3.h"
#include "codec/byte_names.h"
#include "codec/decode.h"
#include "codec/pagernum.h"
#include "codec/validate.h"
#include "files/json_text.h"
#include "tool/carried.h"
#include "tool/common.h"

namespace k55 {

namespace {

// Byte 33 is shown in decimal by byte_change, the other bytes in hexadecimal.
constexpr int kLcdContBase = 33;
constexpr int kFirstFolderByte = folder_first_byte(0);
constexpr int kLastFolderByte = folder_last_byte(11);

std::string byte_change(int byte, uint8_t before, uint8_t after) {
  // The exclusive or leaves just the bits that changed, so 0x41 becoming 0x40 looks up the setting
  // of bit 0 alone.
  const std::string what =
      " (" + setting_of_bits(byte, static_cast<uint8_t>(before ^ after)) + ") ";
  if (byte == kLcdContBase) {
    return "byte 33" + what + std::to_string(before) + " -> " + std::to_string(after);
  }
  return "byte " + std::to_string(byte) + what + hex(before, 2) + " -> " + hex(after, 2);
}

void image_corrections(const Image& before, const Image& after, std::vector<std::string>& out) {
  bool folders = false;
  for (int b = 0; b < 128; ++b) {
    if (before[b] == after[b]) continue;
    // Changes in the folder bytes are gathered into one closing line, however many there are.
    if (b >= kFirstFolderByte && b <= kLastFolderByte) {
      folders = true;
      continue;
    }
    out.push_back(byte_change(b, before[b], after[b]));
  }
  if (folders) out.push_back("folders: call-number ranges reset");
}

void cell_corrections(const Cells& before, const Cells& after, std::vector<std::string>& out) {
  for (int c = 0; c < 38; ++c) {
    if (before[c] == after[c]) continue;
    out.push_back("array 3 cell " + std::to_string(c) + " (" + setting_of_cell(3, c) + ") " +
                  std::to_string(before[c]) + " -> " + std::to_string(after[c]));
  }
}

}  // namespace

// Findings come in a fixed order: checksum, fixed cells, then corrections. An empty result means
// the configuration passes; make_plan refuses a run on any finding.
std::vector<std::string> check_findings(const Images& img) {
  std::vector<std::string> found;
  const uint8_t computed = checksum126(img.databufin);
  if (computed != img.databufin[127]) {
    found.push_back("checksum: stored " + hex(img.databufin[127], 2) + ", computed " +
                    hex(computed, 2));
  }
  if (chk5001rarray3(img) != 0) {
    // The test above tells only that something is wrong, so each fixed cell is compared again to
    // name those at fault.
    for (const FixedCell& f : kFixedCells3) {
      if (img.rarray3[f.cell] == f.value) continue;
      found.push_back("array 3 cell " + std::to_string(f.cell) + " (fixed " +
                      std::to_string(f.value) + ") holds " + std::to_string(img.rarray3[f.cell]));
    }
  }
  // chkdata corrects the images it is given, so it works on a copy, and the differences from the
  // untouched original become the findings. They are listed only when it returns 0.
  Images corrected = img;
  if (chkdata(corrected) == 0) {
    image_corrections(img.databufin, corrected.databufin, found);
    cell_corrections(img.rarray3, corrected.rarray3, found);
  }
  return found;
}

int check_command(const std::string& file, bool json, Streams io) {
  Images img;
  std::string size_warning;
  if (!load_read_side(file, img, io, &size_warning)) return kTrouble;
  std::vector<std::string> found = check_findings(img);
  // A size warning counts as a finding and goes first, so it alone is enough for kRefused.
  // make_plan calls check_findings directly and does not see it.
  if (!size_warning.empty()) found.insert(found.begin(), size_warning);
  if (json) {
    Json out;
    out["file"] = file;
    out["findings"] = found;
    out["ok"] = found.empty();
    io.out << json_text(out) << "\n";
    return found.empty() ? kDone : kRefused;
  }
  for (const std::string& line : found) io.out << line << "\n";
  if (!found.empty()) return kRefused;
  // Reached only with no findings, so the stored checksum shown here equals the computed one. The
  // JSON form keeps "-" as the file name.
  io.out << (file == "-" ? "standard input" : file) << ": sound (checksum "
         << hex(img.databufin[127], 2) << ", fixed cells in order, nothing to correct)\n";
  return kDone;
}

}  // namespace k55
