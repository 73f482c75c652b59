#include "editor/fieldmap.h"

#include "programme/system.h"

namespace k55 {

namespace {

// Page 2: one field per mode, in the order of the modes.
struct Page2Place {
  int col;
  int row;
  bool typed;
};

constexpr Page2Place kPage2[index_of(kLastMode) + 1] = {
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

Field address_field(Structaddr& a, Mode mode) {
  switch (mode) {
    case Mode::Pn:
      return typed(a.pn);
    case Mode::MsgType:
      return choice(a.msgtype, text_msgtype);
    case Mode::PnEnable:
      return choice(a.pnenable, text_pnenable);
    case Mode::DispTypeA:
      return choice(a.disptypea, text_disptype);
    case Mode::DispTypeB:
      return choice(a.disptypeb, text_disptype);
    case Mode::DispTypeC:
      return choice(a.disptypec, text_disptype);
    default:
      return choice(a.disptyped, text_disptype);
  }
}

Field folder_field(Structpbox& f, Mode mode) {
  switch (mode) {
    case Mode::FolderTitle:
      return typed(f.title);
    case Mode::FolderLength:
      return typed(f.length);
    default:
      return choice(f.active, text_pboxactive);
  }
}

Field page2_field(Record& r, Mode mode) {
  switch (mode) {
    case Mode::HelloMsg:
      return typed(r.hellomsg);
    case Mode::MsgToneA:
      return typed(r.msgtonea);
    case Mode::MsgToneC:
      return typed(r.msgtonec);
    case Mode::PowTone:
      return typed(r.powtone);
    case Mode::LcdHoldTime:
      return typed(r.lcdholdtime);
    case Mode::AlertTime:
      return choice(r.alerttime, text_481632);
    case Mode::SyncDelay:
      return choice(r.syncdelay, text_syncdelay);
    case Mode::NumChar:
      return choice(r.numchar, text_numchar);
    case Mode::Gbcns:
      return choice(r.gbcns, text_gbcns);
    case Mode::RemindAlt:
      return choice(r.remindalt, text_remindalt);
    case Mode::UrgCallType:
      return choice(r.urgcalltype, text_urgcalltype);
    case Mode::DateFormat:
      return choice(r.dateformat, text_dateformat);
    case Mode::PubCallNo:
      return choice(r.pubcallno, text_pubcallno);
    case Mode::PboxMode:
      return choice(r.pboxmode, text_pboxmode);
    case Mode::MsgToneB:
      return typed(r.msgtoneb);
    case Mode::MsgToneD:
      return typed(r.msgtoned);
    case Mode::LowCellTone:
      return typed(r.lowcelltone);
    case Mode::MsgDispTime:
      return choice(r.msgdisptime, text_481632);
    case Mode::LowCellDelay:
      return choice(r.lowcelldelay, text_lowcelldelay);
    case Mode::LcdContBase:
      return typed(r.lcdcontbase);
    case Mode::BaudRate:
      return choice(r.baudrate, text_baudrate);
    case Mode::ChiDecode:
      return choice(r.chidecode, text_chidecode);
    case Mode::RepeatCall:
      return choice(r.repeatcall, text_repeatcall);
    case Mode::MenuModf:
      return choice(r.menumodf, text_menumodf);
    default:
      return typed(r.channelfreq);
  }
}

}  // namespace

Place field_place(Mode mode, int submode, int digit) {
  if (page_of(mode) == 2) {
    const Page2Place& p = kPage2[index_of(mode > kLastMode ? kLastMode : mode)];
    return {p.col + (p.typed ? digit : 0), p.row};
  }
  if (is_address_mode(mode)) {
    return {17 + 16 * submode + (mode == Mode::Pn ? digit : 0), 5 + index_of(mode)};
  }
  // Folders 0 to 5 on rows 14 to 16, folders 6 to 11 on rows 19 to 21.
  const bool lower = submode >= 6;
  const int col =
      17 + 9 * (lower ? submode - 6 : submode) + (mode == Mode::FolderActive ? 0 : digit);
  return {col, 14 + index_of(mode) + (lower ? 5 : 0)};
}

Field field_of(Record& rec, Mode mode, int submode) {
  if (is_address_mode(mode)) return address_field(rec.address[submode & 3], mode);
  if (is_folder_mode(mode)) return folder_field(rec.pubbox[submode % 12], mode);
  return page2_field(rec, mode);
}

void locate(System& sys) {
  const Place p = field_place(sys.ed.mode, sys.ed.submode, sys.ed.digit);
  sys.screen().move(p.col, p.row);
}

}  // namespace k55
