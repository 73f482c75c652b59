/*
 * Corrects data at two stages. chkdata works on the raw image and read cells, overwriting what
 * breaks a rule and reporting whether it had to. The other functions work on the decoded record:
 * folder_problem finds the first broken folder rule, chk_pboxlength reduces that to 1 or 0, and
 * mend_pboxlength changes lengths and active marks. Both stages hold the folders to the same
 * total.
 */
#include "codec/validate.h"

#include "codec/decode.h"
#include "codec/encode.h"

namespace k55 {

namespace {

constexpr int kMaxTotal = kFolderTotal;

bool folder_inactive(const Image& in, int k) {
  return in[folder_first_byte(k)] == 0xFF;
}

// Wraps modulo 256: a last number one below the first gives 0.
uint8_t folder_length(const Image& in, int k) {
  return static_cast<uint8_t>(in[folder_last_byte(k)] - in[folder_first_byte(k)] + 1);
}

// Active folders first, then inactive ones: at most one change of state.
bool folders_in_order(const Image& in) {
  // Starting from active, an image with no active folder has one change and passes; folder 0
  // inactive and folder 1 active makes two and fails.
  bool inactive = false;
  int changes = 0;
  for (int k = 0; k < 12; ++k) {
    if (folder_inactive(in, k) != inactive) ++changes;
    inactive = folder_inactive(in, k);
  }
  return changes <= 1;
}

bool folder_lengths_fit(const Image& in) {
  int total = 0;
  for (int k = 0; k < 12; ++k) {
    if (folder_inactive(in, k)) continue;
    const uint8_t len = folder_length(in, k);
    if (len == 0) return false;
    total += len;
  }
  return total <= kMaxTotal;
}

// Catches what the wrapped length hides: first 250 and last 3 count as ten calls, which could pass
// the total.
bool folder_ranges_rise(const Image& in) {
  for (int k = 0; k < 12; ++k)
    if (!folder_inactive(in, k) && in[folder_last_byte(k)] < in[folder_first_byte(k)]) return false;
  return true;
}

// A folder error makes all twelve folders active with one call number each.
bool check_folders(Image& in) {
  if (folders_in_order(in) && folder_lengths_fit(in) && folder_ranges_rise(in)) return true;
  for (int i = 0; i < 12; ++i) {
    in[folder_first_byte(i)] = static_cast<uint8_t>(i);
    in[folder_last_byte(i)] = static_cast<uint8_t>(i);
  }
  return false;
}

// The replacements chkdata passes are not among the listed values, so a second check leaves them
// alone.
bool check_head(uint8_t& byte, uint8_t value) {
  switch (byte) {
    case 0x00:
    case 0x04:
    case 0x0A:
    case 0x0E:
    case 0x0F:
      byte = value;
      return false;
    default:
      return true;
  }
}

bool set_cells(Cells& cells, int n, uint8_t a, uint8_t b) {
  if (cells[n] == a && cells[n + 1] == b) return true;
  cells[n] = a;
  cells[n + 1] = b;
  return false;
}

// recestime follows the baud rate. Cell 7 counts by its low bit, as it
// does when decoded, so a cell other than 0 or 1 still gets its pairing.
bool check_baudrate(Cells& r3) {
  // Cells 9 and 10 hold recestime, high bit first: 1, 0 is 2 and 1, 1 is 3, the pairs that
  // encode_cells writes.
  return set_cells(r3, 9, 1, (r3[7] & 1) ? 1 : 0);
}

bool check_callend(Cells& r3) {
  if (r3[17] == 0) return true;
  r3[17] = 0;
  r3[18] = 0;
  return false;
}

// The field reads backwards: 1 marks an inactive folder.
bool is_inactive(const Structpbox& folder) {
  return folder.active == 1;
}

int length_of(const Structpbox& folder) {
  return decimal_value(folder.length, 2);
}

}  // namespace

uint8_t chkdata(Images& img) {
  Image& in = img.databufin;
  bool clean = true;
  if (in[33] < kLcdContBaseLimits.low || in[33] > kLcdContBaseLimits.high) {
    in[33] = 43;
    clean = false;
  }
  if ((in[39] & 0x03) == 0x03) {
    in[39] &= 0xFC;
    clean = false;
  }
  // With &= each check runs even after an earlier one made a correction; && would skip the rest.
  clean &= check_folders(in);
  clean &= check_head(in[112], 0x2B);
  clean &= check_head(in[113], 0x2D);
  clean &= check_head(in[114], 0x2A);
  clean &= check_baudrate(img.rarray3);
  clean &= check_callend(img.rarray3);
  return clean ? 1 : 0;
}

std::string folder_problem(const Record& rec, std::span<const int> named, bool every_folder) {
  // Tested even for an inactive folder, which the loop below does not measure.
  for (const int k : named) {
    if (length_of(rec.pubbox[k]) == 0) return "folder " + std::to_string(k) + " has length 00";
  }
  bool inactive_seen = false;
  int total = 0;
  for (int k = 0; k < 12; ++k) {
    if (is_inactive(rec.pubbox[k])) {
      // Ends the sum at the first inactive folder; active ones after it are not counted.
      if (!every_folder) break;
      inactive_seen = true;
      continue;
    }
    if (!every_folder) {
      total += length_of(rec.pubbox[k]);
      continue;
    }
    if (inactive_seen) return "folder " + std::to_string(k) + " is active after an inactive one";
    if (length_of(rec.pubbox[k]) == 0)
      return "active folder " + std::to_string(k) + " has length 00";
    total += length_of(rec.pubbox[k]);
  }
  if (total > kMaxTotal) {
    return "the active folders' lengths add up to " + std::to_string(total) + ", above " +
           std::to_string(kMaxTotal);
  }
  return {};
}

// A submode past the last folder names no folder being edited, so only the
// total is tested then.
uint8_t chk_pboxlength(const Record& rec, uint8_t edited) {
  const int folder = edited;
  const std::span<const int> named(&folder, edited < 12 ? 1 : 0);
  return folder_problem(rec, named, false).empty() ? 1 : 0;
}

void mend_pboxlength(Record& rec, uint8_t submode) {
  // Comes before the adding up, so that the sum includes the new length.
  if (submode < 12 && length_of(rec.pubbox[submode]) == 0) dadp_pboxlength(rec, 1, submode);
  int s = 0;
  for (uint8_t i = 0; i < 12 && !is_inactive(rec.pubbox[i]); ++i) {
    const int t = s + length_of(rec.pubbox[i]);
    if (t <= kMaxTotal) {
      s = t;
      continue;
    }
    // With 95 calls before a folder of 10, r is 5: the folder is cut to 5 and the later ones go
    // inactive.
    const int r = kMaxTotal - s;
    if (r != 0) {
      dadp_pboxlength(rec, static_cast<uint8_t>(r), i);
      inact_hafterpbox(rec, static_cast<uint8_t>(i + 1));
    } else {
      // Nothing is left, and length 00 is not allowed, so this folder goes inactive too.
      inact_hafterpbox(rec, i);
    }
    break;
  }
}

// Lengths stay untouched; 12, passed when the last folder was cut, changes nothing.
void inact_hafterpbox(Record& rec, uint8_t wheremode) {
  for (int i = wheremode; i < 12; ++i) rec.pubbox[i].active = 1;
}

}  // namespace k55
