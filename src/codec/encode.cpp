#include "codec/encode.h"

#include "codec/array3.h"
#include "codec/decode.h"
#include "codec/pagernum.h"

namespace k55 {

namespace {

// 'A' to 'F' give 10 to 15; every other character, the digits among them,
// gives its low four bits, so the byte's nibbles never mix.
uint8_t hex_value(char c) {
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 0x37);
  return static_cast<uint8_t>(c & 0x0F);
}

uint8_t channel_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  return c == '.' ? 0x0E : 0x0C;
}

uint8_t model_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'E') return static_cast<uint8_t>(c - 0x37);
  return 0x0F;
}

uint8_t pack(uint8_t high, uint8_t low) {
  return static_cast<uint8_t>((high << 4) | low);
}

void hex_bytes(const char* text, int count, uint8_t* bytes) {
  for (int p = 0; p < count; ++p) bytes[p] = c2_to_b8(text + 2 * p);
}

uint8_t bit(uint8_t value, int position) {
  return static_cast<uint8_t>((value & 1) << position);
}

uint8_t low_byte(int16_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}

uint8_t byte28(const Record& rec) {
  uint8_t b = static_cast<uint8_t>(bit(rec.chidecode, 7) | ((rec.urgcalltype << 4) & 0x30) |
                                   ((rec.msgdisptime << 2) & 0x0C) | (rec.alerttime & 0x03));
  if (rec.urgcalltype != 4) b |= 0x40;
  return b;
}

uint8_t byte34(const Record& rec, uint8_t carried) {
  return static_cast<uint8_t>(bit(rec.gbcns, 0) | bit(rec.numchar, 1) | bit(rec.remindalt, 2) |
                              bit(rec.lowcelldelay, 3) | (carried & 0x10) | bit(rec.dateformat, 5) |
                              bit(rec.menumodf, 6) | (carried & 0x80));
}

uint8_t disptypes(const Structaddr& a) {
  return static_cast<uint8_t>((a.disptypea & 3) | ((a.disptypeb & 3) << 2) |
                              ((a.disptypec & 3) << 4) | ((a.disptyped & 3) << 6));
}

uint8_t byte39(const Record& rec, uint8_t carried) {
  return static_cast<uint8_t>((carried & 0x60) | bit(rec.pubcallno, 4) | bit(rec.pboxmode, 3) |
                              (rec.repeatcall & 0x03));
}

// Active folders get consecutive call numbers from 0; an inactive folder's
// last-number byte is not written.
void encode_folders(const Record& rec, Image& out) {
  uint8_t callno_cnt = 0;
  for (int k = 0; k < 12; ++k) {
    const Structpbox& folder = rec.pubbox[k];
    if (folder.active == 1) {
      out[folder_first_byte(k)] = 0xFF;
      continue;
    }
    const uint8_t len = low_byte(decimal_value(folder.length, 2));
    out[folder_first_byte(k)] = callno_cnt;
    out[folder_last_byte(k)] = static_cast<uint8_t>(callno_cnt + len - 1);
    callno_cnt = static_cast<uint8_t>(callno_cnt + len);
  }
}

void copy_bytes(Image& out, const Image& in, int from, int to) {
  for (int i = from; i <= to; ++i) out[i] = in[i];
}

void build_image(const Record& rec, const Image& in, Image& out) {
  hex_bytes(rec.hellomsg, 14, &out[0]);
  hex_bytes(rec.msgtonea, 2, &out[14]);
  hex_bytes(rec.msgtoneb, 2, &out[16]);
  hex_bytes(rec.msgtonec, 2, &out[18]);
  hex_bytes(rec.msgtoned, 2, &out[20]);
  hex_bytes(rec.powtone, 2, &out[22]);
  hex_bytes(rec.lowcelltone, 2, &out[24]);
  copy_bytes(out, in, 26, 27);
  out[28] = byte28(rec);
  out[29] = low_byte(dpda_lcdholdtime(rec.lcdholdtime, 3));
  out[30] = in[30] & 0xF0;
  for (int k = 0; k < 4; ++k) out[30] |= bit(rec.address[k].msgtype, k);
  copy_bytes(out, in, 31, 32);
  out[33] = low_byte(decimal_value(rec.lcdcontbase, 2));
  out[34] = byte34(rec, in[34]);
  for (int k = 0; k < 4; ++k) out[35 + k] = disptypes(rec.address[k]);
  out[39] = byte39(rec, in[39]);
  encode_folders(rec, out);
  for (int k = 0; k < 12; ++k) hex_bytes(rec.pubbox[k].title, 4, &out[64 + 4 * k]);
  out[112] = c2_to_b8(rec.chihead);
  out[113] = c2_to_b8(rec.enghead);
  out[114] = c2_to_b8(rec.clrhead);
  copy_bytes(out, in, 115, 119);
  for (int p = 0; p < 4; ++p) out[120 + p] = dpda_chanfreq(rec.channelfreq + 2 * p);
  for (int p = 0; p < 3; ++p) out[124 + p] = dpda_modelnum(rec.modelnum + 2 * p);
  out[127] = checksum126(out);
}

uint8_t disabled(const Structaddr& a) {
  return a.pnenable == 0 ? 1 : 0;
}

// The disable cells and the option cells of array 3; cells 11 and 12 (no
// sync delay) and cell 18 (callend 2) stay as they were.
void encode_cells(Record& rec, Images& img) {
  img.warray1[0] = disabled(rec.address[0]);
  img.warray1[19] = disabled(rec.address[1]);
  img.warray2[0] = disabled(rec.address[2]);
  img.warray2[19] = disabled(rec.address[3]);
  Cells& w3 = img.warray3;
  w3[17] = rec.callend == 2 ? 0 : 1;
  if (rec.callend != 2) w3[18] = rec.callend & 1;
  w3[20] = rec.syncdelay == 0 ? 0 : 1;
  if (rec.syncdelay != 0) {
    const uint8_t s = static_cast<uint8_t>(rec.syncdelay - 1);
    w3[11] = (s >> 1) & 1;
    w3[12] = s & 1;
  }
  w3[7] = rec.baudrate == 0 ? 0 : 1;
  rec.recestime = rec.baudrate == 0 ? 2 : 3;
  w3[9] = (rec.recestime >> 1) & 1;
  w3[10] = rec.recestime & 1;
  w3[23] = 0;
  // Only the low bit, as the decoder reads these cells: the link sends 1 only
  // for the value 1, and the verification compares cells exactly.
  for (int n = 25; n <= 35; ++n) w3[n] = img.rarray3[n] & 1;
}

}  // namespace

uint8_t c2_to_b8(const char* c) {
  return pack(hex_value(c[0]), hex_value(c[1]));
}

uint8_t dpda_chanfreq(const char* c) {
  return pack(channel_value(c[0]), channel_value(c[1]));
}

uint8_t dpda_modelnum(const char* c) {
  return pack(model_value(c[0]), model_value(c[1]));
}

int16_t decimal_value(const char* digits, uint8_t count) {
  // Three digits at most: 15 in every place still fits 16 bits.
  const int n = count < 3 ? count : 3;
  int16_t value = 0;
  for (int i = 0; i < n; ++i)
    value = static_cast<int16_t>(value * 10 + (static_cast<uint8_t>(digits[i]) & 0x0F));
  return value;
}

int16_t dpda_lcdholdtime(const char* data3char, uint8_t digitno) {
  return decimal_value(data3char, digitno);
}

uint8_t conv_databufout(Record& rec, Images& img) {
  const uint8_t result = encode_addresses(rec, img);
  if (result != kEncoded) return result;
  build_image(rec, img.databufin, img.databufout);
  encode_cells(rec, img);
  return kEncoded;
}

// The encoder sets none of the cells that deflt5001warray3 sets, so the save,
// which takes them the other way round, builds the same write side.
uint8_t encode_record(Record& rec, Images& img) {
  deflt5001warray3(img);
  return conv_databufout(rec, img);
}

}  // namespace k55
