#include "model/settings.h"

#include <utility>

#include "model/images.h"

namespace k55 {

namespace {

std::vector<Spot> bytes(int first, int last, uint8_t mask = 0xFF) {
  std::vector<Spot> spots;
  for (int b = first; b <= last; ++b) spots.push_back({0, b, mask});
  return spots;
}

std::vector<Spot> cells(int array, std::initializer_list<std::pair<int, int>> runs) {
  std::vector<Spot> spots;
  for (const auto& [first, last] : runs)
    for (int c = first; c <= last; ++c) spots.push_back({array, c});
  return spots;
}

template <size_t N>
Setting typed(std::string key, std::string label, char (&text)[N], Chars chars,
              std::optional<Mode> mode, std::vector<Spot> spots) {
  Setting s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.text = text;
  s.width = static_cast<int>(N - 1);
  s.chars = chars;
  s.mode = mode;
  s.spots = std::move(spots);
  return s;
}

template <size_t N>
Setting choice(std::string key, std::string label, uint8_t& value, const char* const (&texts)[N],
               Mode mode, std::vector<Spot> spots) {
  Setting s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.value = &value;
  s.texts = texts;
  s.count = static_cast<int>(N);
  s.mode = mode;
  s.spots = std::move(spots);
  return s;
}

Setting hidden_number(std::string key, std::string label, uint8_t& value, std::vector<Spot> spots) {
  Setting s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.value = &value;
  s.editable = false;
  s.spots = std::move(spots);
  return s;
}

Setting at(Setting s, int submode) {
  s.submode = submode;
  return s;
}

// Addresses 1 and 2 share array 1, 3 and 4 array 2: cell 0 or 19 holds the
// state, the 18 after it the number, and array 3 the frame of each pair.
void add_addresses(std::vector<Setting>& all, Record& rec) {
  for (int k = 0; k < 4; ++k) {
    Structaddr& a = rec.address[k];
    const std::string key = "address[" + std::to_string(k) + "].";
    const std::string label = "Address " + std::to_string(k + 1) + " ";
    const int array = k / 2 + 1;
    const int state = k % 2 == 0 ? 0 : 19;
    const int frame = k < 2 ? 0 : 3;
    const auto type = [&](const char* name, const char* what, uint8_t& v, Mode mode, uint8_t mask) {
      all.push_back(
          at(choice(key + name, label + what, v, text_disptype, mode, bytes(35 + k, 35 + k, mask)),
             k));
    };
    all.push_back(at(typed(key + "pn", label + "PN", a.pn, Chars::decimal, Mode::Pn,
                           cells(array, {{state + 1, state + 18}})),
                     k));
    all.back().spots.push_back({3, frame});
    all.back().spots.push_back({3, frame + 1});
    all.back().spots.push_back({3, frame + 2});
    all.push_back(at(choice(key + "msgtype", label + "Message type", a.msgtype, text_msgtype,
                            Mode::MsgType, bytes(30, 30, static_cast<uint8_t>(1 << k))),
                     k));
    all.push_back(at(choice(key + "pnenable", label + "Active", a.pnenable, text_pnenable,
                            Mode::PnEnable, cells(array, {{state, state}})),
                     k));
    type("disptypea", "Disp. type A", a.disptypea, Mode::DispTypeA, 0x03);
    type("disptypeb", "Disp. type B", a.disptypeb, Mode::DispTypeB, 0x0C);
    type("disptypec", "Disp. type C", a.disptypec, Mode::DispTypeC, 0x30);
    type("disptyped", "Disp. type D", a.disptyped, Mode::DispTypeD, 0xC0);
  }
}

void add_folders(std::vector<Setting>& all, Record& rec) {
  for (int k = 0; k < 12; ++k) {
    Structpbox& f = rec.pubbox[k];
    const std::string key = "pubbox[" + std::to_string(k) + "].";
    const std::string label = "Pub. folder " + std::to_string(k) + " ";
    const std::vector<Spot> calls = bytes(folder_first_byte(k), folder_last_byte(11));
    all.push_back(at(typed(key + "title", label + "Title", f.title, Chars::hex, Mode::FolderTitle,
                           bytes(64 + 4 * k, 67 + 4 * k)),
                     k));
    all.push_back(at(typed(key + "length", label + "Length", f.length, Chars::decimal,
                           Mode::FolderLength, calls),
                     k));
    all.push_back(at(choice(key + "active", label + "Active", f.active, text_pboxactive,
                            Mode::FolderActive, calls),
                     k));
  }
}

void add_page2(std::vector<Setting>& all, Record& r) {
  all.push_back(
      typed("hellomsg", "Hello message", r.hellomsg, Chars::hex, Mode::HelloMsg, bytes(0, 13)));
  all.push_back(
      typed("msgtonea", "Message tone A", r.msgtonea, Chars::hex, Mode::MsgToneA, bytes(14, 15)));
  all.push_back(
      typed("msgtoneb", "Message tone B", r.msgtoneb, Chars::hex, Mode::MsgToneB, bytes(16, 17)));
  all.push_back(
      typed("msgtonec", "Message tone C", r.msgtonec, Chars::hex, Mode::MsgToneC, bytes(18, 19)));
  all.push_back(
      typed("msgtoned", "Message tone D", r.msgtoned, Chars::hex, Mode::MsgToneD, bytes(20, 21)));
  all.push_back(
      typed("powtone", "Power on tone", r.powtone, Chars::hex, Mode::PowTone, bytes(22, 23)));
  all.push_back(typed("lowcelltone", "Low cell tone", r.lowcelltone, Chars::hex, Mode::LowCellTone,
                      bytes(24, 25)));
  all.push_back(typed("lcdholdtime", "LCD hold time", r.lcdholdtime, Chars::decimal,
                      Mode::LcdHoldTime, bytes(29, 29)));
  all.push_back(choice("alerttime", "Alert time", r.alerttime, text_481632, Mode::AlertTime,
                       bytes(28, 28, 0x03)));
  all.push_back(choice("msgdisptime", "Msg. display time", r.msgdisptime, text_481632,
                       Mode::MsgDispTime, bytes(28, 28, 0x0C)));
  all.push_back(choice("syncdelay", "Sync. delay", r.syncdelay, text_syncdelay, Mode::SyncDelay,
                       cells(3, {{11, 12}, {20, 20}})));
  all.push_back(choice("lowcelldelay", "Low cell delay", r.lowcelldelay, text_lowcelldelay,
                       Mode::LowCellDelay, bytes(34, 34, 0x08)));
  all.push_back(choice("numchar", "Num. character set", r.numchar, text_numchar, Mode::NumChar,
                       bytes(34, 34, 0x02)));
  all.push_back(typed("lcdcontbase", "LCD contrast base", r.lcdcontbase, Chars::decimal,
                      Mode::LcdContBase, bytes(33, 33)));
  all.push_back(
      choice("gbcns", "Character ROM type", r.gbcns, text_gbcns, Mode::Gbcns, bytes(34, 34, 0x01)));
  all.push_back(choice("baudrate", "Baud rate", r.baudrate, text_baudrate, Mode::BaudRate,
                       cells(3, {{7, 7}, {10, 10}})));
  all.push_back(choice("remindalt", "Remind alert", r.remindalt, text_remindalt, Mode::RemindAlt,
                       bytes(34, 34, 0x04)));
  all.push_back(choice("chidecode", "Chi. decode method", r.chidecode, text_chidecode,
                       Mode::ChiDecode, bytes(28, 28, 0x80)));
  all.push_back(choice("urgcalltype", "Urgent call type", r.urgcalltype, text_urgcalltype,
                       Mode::UrgCallType, bytes(28, 28, 0x70)));
  all.push_back(choice("repeatcall", "Repeat call check", r.repeatcall, text_repeatcall,
                       Mode::RepeatCall, bytes(39, 39, 0x03)));
  all.push_back(choice("dateformat", "Date format", r.dateformat, text_dateformat, Mode::DateFormat,
                       bytes(34, 34, 0x20)));
  all.push_back(choice("menumodf", "Menu language", r.menumodf, text_menumodf, Mode::MenuModf,
                       bytes(34, 34, 0x40)));
  all.push_back(choice("pubcallno", "Pub. call number", r.pubcallno, text_pubcallno,
                       Mode::PubCallNo, bytes(39, 39, 0x10)));
  all.push_back(typed("channelfreq", "Channel frequency", r.channelfreq, Chars::frequency,
                      Mode::ChannelFreq, bytes(120, 123)));
  all.push_back(choice("pboxmode", "Pub. folder mode", r.pboxmode, text_pboxmode, Mode::PboxMode,
                       bytes(39, 39, 0x08)));
}

void add_unshown(std::vector<Setting>& all, Record& r) {
  Setting model =
      typed("modelnum", "Model number", r.modelnum, Chars::model, std::nullopt, bytes(124, 126));
  model.editable = false;
  all.push_back(model);
  all.push_back(hidden_number("callend", "Call end", r.callend, cells(3, {{17, 18}})));
  all.push_back(hidden_number("recestime", "Receive time", r.recestime, cells(3, {{9, 10}})));
}

std::string trimmed(const char* text) {
  std::string s(text);
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

}  // namespace

std::vector<Setting> settings_of(Record& rec) {
  std::vector<Setting> all;
  add_addresses(all, rec);
  add_folders(all, rec);
  add_page2(all, rec);
  add_unshown(all, rec);
  return all;
}

std::optional<Setting> find_setting(Record& rec, const std::string& key) {
  for (Setting& s : settings_of(rec))
    if (s.key == key) return s;
  return std::nullopt;
}

std::string shown_value(const Setting& s) {
  if (s.text != nullptr) return std::string(s.text, s.width);
  if (s.texts != nullptr && *s.value < s.count) return trimmed(s.texts[*s.value]);
  return std::to_string(*s.value);
}

int frame_of(const Setting& s) {
  if (s.key.size() < 3 || s.key.compare(s.key.size() - 3, 3, ".pn") != 0) return -1;
  uint32_t number = 0;
  for (int i = 0; i < s.width; ++i) number = number * 10 + (s.text[i] & 0x0F);
  return static_cast<int>(number & 7);
}

}  // namespace k55
