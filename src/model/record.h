// The configuration record: every pager setting the configuration programmer
// shows, edits, writes, reads back and saves, with the display tables.
#pragma once

#include <cstdint>
#include <string>

namespace k55 {

// One pager address (the record holds four, shown as addresses 1 to 4).
struct Structaddr {
  char pn[8];         // seven decimal digits and a zero
  uint8_t msgtype;    // text_msgtype
  uint8_t pnenable;   // 1 = active
  uint8_t disptypea;  // text_disptype, likewise b to d
  uint8_t disptypeb;
  uint8_t disptypec;
  uint8_t disptyped;
};

// One public folder (the record holds twelve, shown as folders 0 to 11).
struct Structpbox {
  char title[9];   // eight hexadecimal digits and a zero
  char length[3];  // two decimal digits and a zero
  uint8_t active;  // 0 = active, 1 = inactive
};

struct Record {
  Structaddr address[4];
  Structpbox pubbox[12];
  char hellomsg[29];
  char msgtonea[5];
  char msgtoneb[5];
  char msgtonec[5];
  char msgtoned[5];
  char powtone[5];
  char lowcelltone[5];
  char lcdholdtime[4];
  uint8_t alerttime;
  uint8_t msgdisptime;
  uint8_t syncdelay;
  uint8_t lowcelldelay;
  uint8_t numchar;
  char lcdcontbase[3];
  uint8_t gbcns;
  uint8_t baudrate;
  uint8_t remindalt;
  uint8_t chidecode;
  uint8_t urgcalltype;
  uint8_t repeatcall;
  uint8_t dateformat;
  uint8_t menumodf;
  uint8_t pubcallno;
  char channelfreq[9];
  uint8_t pboxmode;
  // Carried between pager, files and record, never shown.
  char modelnum[7];
  uint8_t callend;
  uint8_t recestime;
  char chihead[3];
  char enghead[3];
  char clrhead[3];
};

// Display tables: fixed-width texts indexed by the setting's value.
extern const char* const text_msgtype[2];
extern const char* const text_pnenable[2];
extern const char* const text_disptype[4];
extern const char* const text_pboxactive[2];
extern const char* const text_481632[4];
extern const char* const text_syncdelay[5];
extern const char* const text_lowcelldelay[2];
extern const char* const text_numchar[2];
extern const char* const text_gbcns[2];
extern const char* const text_baudrate[2];
extern const char* const text_remindalt[2];
extern const char* const text_urgcalltype[5];
extern const char* const text_dateformat[2];
extern const char* const text_menumodf[2];
extern const char* const text_repeatcall[3];
extern const char* const text_pubcallno[2];
extern const char* const text_pboxmode[2];
extern const char* const text_chidecode[2];

// Sets every setting to its default and changes nothing else.
void initram(Record& rec);

// The range a typed number keeps, in the editor, the checks and k55tool.
struct Limits {
  int low;
  int high;
};
inline constexpr Limits kLcdHoldTimeLimits{0, 255};
inline constexpr Limits kLcdContBaseLimits{8, 63};
// A limit as its field shows it: `width` decimal digits, leading zeros.
std::string limit_text(int value, int width);

}  // namespace k55
