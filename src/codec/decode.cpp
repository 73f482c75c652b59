/*
 * Turns the read side of the images, 128 EEPROM bytes and three cell arrays, into the fields of a
 * Record. conv_databufin takes the image apart and leaves the folder lengths and the cells to two
 * helpers. Beneath it, some converters make one character of a nibble, others split a binary
 * number into decimal digits; they write no terminating zero, so those text fields have a fixed
 * width. active_numbers runs the array part alone on a scratch Record, and written_numbers uses it
 * on a changed copy of the images.
 */
#include "codec/decode.h"

#include "codec/pagernum.h"

namespace k55 {

namespace {

// Any horl other than 'H' selects the low nibble.
uint8_t nibble(const uint8_t* data4bit, uint8_t horl) {
  return horl == 'H' ? static_cast<uint8_t>(*data4bit >> 4)
                     : static_cast<uint8_t>(*data4bit & 0x0F);
}

// Decimal digits by repeated subtraction; a count above 9 is kept, so the
// character is the count OR 0x30 (10 gives ':').
char digit_char(uint8_t count) {
  return static_cast<char>(count | 0x30);
}

// Leaves the remainder in value, which the callers rely on for the next digit. The unit must not
// be 0, or the loop would not end.
uint8_t count_of(uint8_t& value, uint8_t unit) {
  uint8_t count = 0;
  while (value >= unit) {
    value = static_cast<uint8_t>(value - unit);
    ++count;
  }
  return count;
}

void two_digits(char* text, uint8_t datanum) {
  text[0] = digit_char(count_of(datanum, 10));
  text[1] = digit_char(datanum);
}

// Two characters of a text field from one image byte, high nibble first.
template <char (*Convert)(const uint8_t*, uint8_t)>
void byte_to_chars(const uint8_t* byte, char* text) {
  text[0] = Convert(byte, 'H');
  text[1] = Convert(byte, 'L');
}

void hex_text(const uint8_t* bytes, int count, char* text) {
  for (int p = 0; p < count; ++p) byte_to_chars<b4_to_c1>(bytes + p, text + 2 * p);
}

// Array cells hold 0 or 1; a damaged file can bring any byte, and such a
// cell counts by its low bit.
uint8_t cell(const Cells& cells, int n) {
  return cells[n] & 1;
}

void decode_folders(Record& rec, const Image& in) {
  for (uint8_t k = 0; k < 12; ++k) {
    const uint8_t first = in[folder_first_byte(k)];
    const uint8_t last = in[folder_last_byte(k)];
    Structpbox& folder = rec.pubbox[k];
    // 0xFF is a mark here and no call number, so no length is reckoned from it.
    if (first == 0xFF) {
      folder.active = 1;
      folder.length[0] = '0';
      folder.length[1] = '1';
    } else {
      folder.active = 0;
      // Both ends count: first 5 and last 16 give 12, stored as the characters "12".
      dadp_pboxlength(rec, static_cast<uint8_t>(last - first + 1), k);
    }
  }
}

void decode_arrays(Record& rec, const Images& img) {
  const Cells& r1 = img.rarray1;
  const Cells& r2 = img.rarray2;
  const Cells& r3 = img.rarray3;
  // Each address has 19 cells, its enabling cell and then its number. Addresses 1 and 2 are both
  // given array 3 from cell 0, addresses 3 and 4 from cell 3, so a change in those cells touches a
  // pair.
  dadp_pn(r1.data() + 1, r3.data(), rec.address[0].pn);
  dadp_pn(r1.data() + 20, r3.data(), rec.address[1].pn);
  dadp_pn(r2.data() + 1, r3.data() + 3, rec.address[2].pn);
  dadp_pn(r2.data() + 20, r3.data() + 3, rec.address[3].pn);
  // The enabling cell is inverted: 0 in the array means pnenable 1.
  rec.address[0].pnenable = cell(r1, 0) == 0 ? 1 : 0;
  rec.address[1].pnenable = cell(r1, 19) == 0 ? 1 : 0;
  rec.address[2].pnenable = cell(r2, 0) == 0 ? 1 : 0;
  rec.address[3].pnenable = cell(r2, 19) == 0 ? 1 : 0;
  // Cell 17 decides first: at 0 the result is 2 whatever cell 18 holds, otherwise cell 18 gives 0
  // or 1.
  if (cell(r3, 17) == 0)
    rec.callend = 2;
  else
    rec.callend = cell(r3, 18);
  // Cell 20 at 0 means 0; otherwise cells 11 and 12 give 1 to 4, so 1 and 0 there make 3.
  if (cell(r3, 20) == 0)
    rec.syncdelay = 0;
  else
    rec.syncdelay = static_cast<uint8_t>(1 + 2 * cell(r3, 11) + cell(r3, 12));
  rec.baudrate = cell(r3, 7);
  rec.recestime = static_cast<uint8_t>(2 * cell(r3, 9) + cell(r3, 10));
}

}  // namespace

char b4_to_c1(const uint8_t* data4bit, uint8_t horl) {
  const uint8_t n = nibble(data4bit, horl);
  return static_cast<char>(n < 10 ? '0' + n : 'A' + n - 10);
}

// The byte 0x2E gives "2."; nibbles above 9 other than 0x0E become blanks.
char dadp_chanfreq(const uint8_t* data4bit, uint8_t horl) {
  const uint8_t n = nibble(data4bit, horl);
  if (n < 10) return static_cast<char>('0' + n);
  return n == 0x0E ? '.' : ' ';
}

char dadp_modelnum(const uint8_t* data4bit, uint8_t horl) {
  const uint8_t n = nibble(data4bit, horl);
  if (n < 10) return static_cast<char>('0' + n);
  return n == 0x0F ? ' ' : static_cast<char>('A' + n - 10);
}

void dadp_lcdholdtime(Record& rec, uint8_t datanum) {
  // For 255 this writes '2' and leaves 55 in datanum for the two digits after it.
  rec.lcdholdtime[0] = digit_char(count_of(datanum, 100));
  two_digits(rec.lcdholdtime + 1, datanum);
}

void dadp_lcdcontbase(Record& rec, uint8_t datanum) {
  two_digits(rec.lcdcontbase, datanum);
}

void dadp_pboxlength(Record& rec, uint8_t datanum, uint8_t submode_no) {
  if (submode_no >= 12) return;
  two_digits(rec.pubbox[submode_no].length, datanum);
}

uint8_t checksum126(const Image& image) {
  uint8_t sum = 0;
  // Sums bytes 0 to 126 modulo 256, leaving out byte 127; a sum of 0x12 returns 0xED.
  for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + image[i]);
  return static_cast<uint8_t>(~sum);
}

void mov128(Image& destination, const Image& source) {
  destination = source;
}

void conv_databufin(Record& rec, const Images& img) {
  const Image& in = img.databufin;
  hex_text(&in[0], 14, rec.hellomsg);
  hex_text(&in[14], 2, rec.msgtonea);
  hex_text(&in[16], 2, rec.msgtoneb);
  hex_text(&in[18], 2, rec.msgtonec);
  hex_text(&in[20], 2, rec.msgtoned);
  hex_text(&in[22], 2, rec.powtone);
  hex_text(&in[24], 2, rec.lowcelltone);

  const uint8_t b28 = in[28];
  rec.alerttime = b28 & 0x03;
  rec.msgdisptime = (b28 >> 2) & 0x03;
  // Bits 4 and 5 count only while bit 6 is set, giving 0 to 3; 4 stands for bit 6 clear. The byte
  // 0x86 thus gives alerttime 2, msgdisptime 1, urgcalltype 4 and chidecode 1.
  rec.urgcalltype = (b28 & 0x40) ? (b28 >> 4) & 0x03 : 4;
  rec.chidecode = (b28 >> 7) & 0x01;

  dadp_lcdholdtime(rec, in[29]);
  for (int k = 0; k < 4; ++k) rec.address[k].msgtype = (in[30] >> k) & 0x01;
  dadp_lcdcontbase(rec, in[33]);

  const uint8_t b34 = in[34];
  rec.gbcns = b34 & 0x01;
  rec.numchar = (b34 >> 1) & 0x01;
  rec.remindalt = (b34 >> 2) & 0x01;
  rec.lowcelldelay = (b34 >> 3) & 0x01;
  rec.dateformat = (b34 >> 5) & 0x01;
  rec.menumodf = (b34 >> 6) & 0x01;

  for (int k = 0; k < 4; ++k) {
    const uint8_t b = in[35 + k];
    // Two bits for each type, lowest first: 0xE4 gives 0, 1, 2 and 3.
    Structaddr& a = rec.address[k];
    a.disptypea = b & 0x03;
    a.disptypeb = (b >> 2) & 0x03;
    a.disptypec = (b >> 4) & 0x03;
    a.disptyped = (b >> 6) & 0x03;
  }

  rec.repeatcall = in[39] & 0x03;
  rec.pboxmode = (in[39] >> 3) & 0x01;
  rec.pubcallno = (in[39] >> 4) & 0x01;

  for (int k = 0; k < 12; ++k) hex_text(&in[64 + 4 * k], 4, rec.pubbox[k].title);
  decode_folders(rec, in);
  for (int p = 0; p < 4; ++p) byte_to_chars<dadp_chanfreq>(&in[120 + p], rec.channelfreq + 2 * p);
  for (int p = 0; p < 3; ++p) byte_to_chars<dadp_modelnum>(&in[124 + p], rec.modelnum + 2 * p);
  decode_arrays(rec, img);
}

std::vector<PagerNumber> active_numbers(const Images& img) {
  Record rec{};
  decode_arrays(rec, img);
  std::vector<PagerNumber> numbers;
  for (int a = 0; a < 4; ++a) {
    // The length of 7 is given because the number need not end in a zero; the address is counted
    // from 0.
    if (rec.address[a].pnenable != 0) numbers.push_back({a, std::string(rec.address[a].pn, 7)});
  }
  return numbers;
}

std::vector<PagerNumber> written_numbers(const Images& img) {
  // active_numbers looks at the read side only, so the change is made to a copy and the caller's
  // images stay as they are.
  Images sent = img;
  read_as_written(sent);
  return active_numbers(sent);
}

}  // namespace k55
