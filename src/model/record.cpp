/*
 * Holds the texts the settings are shown with and fills a record with the default settings. A
 * choice is stored as an index into its text table, so the order of a table is part of the stored
 * meaning and must not change. The defaults in initram are such indexes, or texts cut to their
 * fields by set_text.
 */
#include "model/record.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace k55 {

const char* const text_msgtype[2] = {"PRIVATE", "PUBLIC "};
const char* const text_pnenable[2] = {"INACTIVE", "ACTIVE  "};
const char* const text_disptype[4] = {"NUM     ", "ALPHANUM", "CHINESE ", "TONE    "};
// The order is the reverse of text_pnenable: here 0 means active.
const char* const text_pboxactive[2] = {"ACTIVE  ", "INACTIVE"};
const char* const text_481632[4] = {"04", "08", "16", "32"};
const char* const text_syncdelay[5] = {"000", "030", "060", "120", "240"};
const char* const text_lowcelldelay[2] = {"00", "16"};
// The digits 0-9, then the punctuation the numeric messages can show.
const char* const text_numchar[2] = {"0-9,`NL'U`SP'-)(", "0-9,ABCDE`SP'   "};
const char* const text_gbcns[2] = {"CNS", "GB "};
const char* const text_baudrate[2] = {"512 ", "1200"};
const char* const text_remindalt[2] = {"DISABLE", "ENABLE "};
const char* const text_urgcalltype[5] = {"A      ", "B      ", "C      ", "D      ", "DISABLE"};
const char* const text_dateformat[2] = {"DD/MM/YY", "MM/DD/YY"};
const char* const text_menumodf[2] = {"CHINESE", "ENGLISH"};
const char* const text_repeatcall[3] = {"CT INDEPENDENT", "CT DEPENDENT  ", "DISABLE       "};
const char* const text_pubcallno[2] = {"VISIBLE  ", "INVISIBLE"};
const char* const text_pboxmode[2] = {"CONTINUOUS   ", "DISCONTINUOUS"};
const char* const text_chidecode[2] = {"[ROW,COLUMN]", "[COLUMN,ROW]"};

namespace {

// Copies a default into a text field of exactly its width, with its zero.
template <size_t N>
void set_text(char (&field)[N], std::string_view value) {
  // A value longer than the field is cut, so the zero always fits: "005" in a field of four copies
  // three characters and puts the zero at index 3.
  size_t n = std::min(value.size(), N - 1);
  std::memcpy(field, value.data(), n);
  field[n] = '\0';
}

}  // namespace

void initram(Record& rec) {
  // These numbers are multiples of 8, so their low three bits, which frame_of takes, are 0 for
  // each address.
  static const char* const pns[4] = {"2004000", "2004008", "2004016", "2004024"};
  for (int k = 0; k < 4; ++k) {
    Structaddr& a = rec.address[k];
    set_text(a.pn, pns[k]);
    a.msgtype = k == 0 ? 0 : 1;
    a.pnenable = 1;
    a.disptypea = a.disptypeb = a.disptypec = a.disptyped = 2;
  }
  for (int j = 0; j < 12; ++j) {
    Structpbox& f = rec.pubbox[j];
    set_text(f.title, "C6E4F2B0");
    // The last digit of the title follows the folder number: folder 3 gets C6E4F2B3. Folders 10
    // and 11 have no single digit, so their titles are set after the loop.
    if (j < 10) f.title[7] = static_cast<char>('0' + j);
    set_text(f.length, "01");
    f.active = 0;
  }
  set_text(rec.pubbox[10].title, "C6E4F2AA");
  set_text(rec.pubbox[11].title, "C6E4F2A3");
  set_text(rec.hellomsg, "C7D3CCB2B8A0A0A0A0A0A0A0A0A0");
  set_text(rec.msgtonea, "FFFC");
  set_text(rec.msgtoneb, "CFFC");
  set_text(rec.msgtonec, "CCC0");
  set_text(rec.msgtoned, "CCCC");
  set_text(rec.powtone, "A000");
  set_text(rec.lowcelltone, "8000");
  set_text(rec.lcdholdtime, "005");
  // Indexes, not times: 2 and 3 in text_481632 show as 16 and 32, and syncdelay 2 shows as 060.
  rec.alerttime = 2;
  rec.msgdisptime = 3;
  rec.syncdelay = 2;
  rec.lowcelldelay = 1;
  rec.numchar = 0;
  set_text(rec.lcdcontbase, "43");
  rec.gbcns = 0;
  rec.baudrate = 1;
  rec.remindalt = 1;
  rec.urgcalltype = 4;
  rec.dateformat = 0;
  rec.menumodf = 0;
  set_text(rec.modelnum, "123ABC");
  set_text(rec.channelfreq, "00000000");
  rec.callend = 2;
  rec.recestime = 3;
  rec.repeatcall = 0;
  rec.pubcallno = 0;
  rec.pboxmode = 0;
  rec.chidecode = 0;
  set_text(rec.chihead, "2B");
  set_text(rec.enghead, "2D");
  set_text(rec.clrhead, "2A");
}

// Pads 8 at width 2 to "08". The min keeps the unsigned subtraction from wrapping when the number
// has more digits than the width; it is then returned whole.
std::string limit_text(int value, int width) {
  const std::string digits = std::to_string(value);
  return std::string(static_cast<size_t>(width) - std::min(digits.size(), size_t(width)), '0') +
         digits;
}

}  // namespace k55
