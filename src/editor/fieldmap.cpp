#include "editor/fieldmap.h"

#include "editor/system.h"

namespace k55 {

namespace {

// Page 2: one field per mode, from mode 10 on.
struct Page2Place {
  int col;
  int row;
  bool typed;
};

constexpr Page2Place kPage2[kLastMode - kFirstPage2Mode + 1] = {
    {23, 4, true},   {23, 5, true},   {23, 6, true},   {23, 7, true},   {23, 8, true},
    {23, 9, false},  {23, 10, false}, {23, 11, false}, {23, 12, false}, {23, 13, false},
    {23, 14, false}, {23, 15, false}, {23, 16, false}, {23, 17, false}, {60, 5, true},
    {60, 6, true},   {60, 7, true},   {60, 9, false},  {60, 10, false}, {60, 11, true},
    {60, 12, false}, {60, 13, false}, {60, 14, false}, {60, 15, false}, {60, 16, true},
};

Field typed(char* text) {
  Field f;
  f.text = text;
  return f;
}

template <size_t N>
Field choice(uint8_t& value, const char* const (&texts)[N]) {
  Field f;
  f.value = &value;
  f.texts = texts;
  f.highest = static_cast<uint8_t>(N - 1);
  return f;
}

Field address_field(Structaddr& a, int mode) {
  switch (mode) {
    case 0:
      return typed(a.pn);
    case 1:
      return choice(a.msgtype, text_msgtype);
    case 2:
      return choice(a.pnenable, text_pnenable);
    case 3:
      return choice(a.disptypea, text_disptype);
    case 4:
      return choice(a.disptypeb, text_disptype);
    case 5:
      return choice(a.disptypec, text_disptype);
    default:
      return choice(a.disptyped, text_disptype);
  }
}

Field folder_field(Structpbox& f, int mode) {
  switch (mode) {
    case 7:
      return typed(f.title);
    case 8:
      return typed(f.length);
    default:
      return choice(f.active, text_pboxactive);
  }
}

Field page2_field(Record& r, int mode) {
  switch (mode) {
    case 10:
      return typed(r.hellomsg);
    case 11:
      return typed(r.msgtonea);
    case 12:
      return typed(r.msgtonec);
    case 13:
      return typed(r.powtone);
    case 14:
      return typed(r.lcdholdtime);
    case 15:
      return choice(r.alerttime, text_481632);
    case 16:
      return choice(r.syncdelay, text_syncdelay);
    case 17:
      return choice(r.numchar, text_numchar);
    case 18:
      return choice(r.gbcns, text_gbcns);
    case 19:
      return choice(r.remindalt, text_remindalt);
    case 20:
      return choice(r.urgcalltype, text_urgcalltype);
    case 21:
      return choice(r.dateformat, text_dateformat);
    case 22:
      return choice(r.pubcallno, text_pubcallno);
    case 23:
      return choice(r.pboxmode, text_pboxmode);
    case 24:
      return typed(r.msgtoneb);
    case 25:
      return typed(r.msgtoned);
    case 26:
      return typed(r.lowcelltone);
    case 27:
      return choice(r.msgdisptime, text_481632);
    case 28:
      return choice(r.lowcelldelay, text_lowcelldelay);
    case 29:
      return typed(r.lcdcontbase);
    case 30:
      return choice(r.baudrate, text_baudrate);
    case 31:
      return choice(r.chidecode, text_chidecode);
    case 32:
      return choice(r.repeatcall, text_repeatcall);
    case 33:
      return choice(r.menumodf, text_menumodf);
    default:
      return typed(r.channelfreq);
  }
}

}  // namespace

Place field_place(int mode, int submode, int digit) {
  if (mode >= kFirstPage2Mode) {
    const Page2Place& p = kPage2[(mode > kLastMode ? kLastMode : mode) - kFirstPage2Mode];
    return {p.col + (p.typed ? digit : 0), p.row};
  }
  if (mode <= 6) {
    return {17 + 16 * submode + (mode == 0 ? digit : 0), 5 + mode};
  }
  // Folders 0 to 5 on rows 14 to 16, folders 6 to 11 on rows 19 to 21.
  const bool lower = submode >= 6;
  const int col = 17 + 9 * (lower ? submode - 6 : submode) + (mode == 9 ? 0 : digit);
  return {col, 14 + (mode - 7) + (lower ? 5 : 0)};
}

Field field_of(Record& rec, int mode, int submode) {
  if (mode <= 6) return address_field(rec.address[submode & 3], mode);
  if (mode <= 9) return folder_field(rec.pubbox[submode % 12], mode);
  return page2_field(rec, mode);
}

void locate(System& sys) {
  const Place p = field_place(sys.ed.mode, sys.ed.submode, sys.ed.digit);
  sys.screen().move(p.col, p.row);
}

}  // namespace k55
