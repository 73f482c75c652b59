/*
 * Presents a configuration record as one flat list of named settings, and the uninterpreted parts
 * of the images as a second list. A Setting is a view: it points into the Record it was built
 * from, so writing through it changes that record, and it must not outlive it. Either its text or
 * its value pointer is set, and readers tell typed settings from choices by that. settings_of
 * fixes the order, which find_setting searches and callers rely on to pair two records. carried_of
 * reads the images directly and needs no decoded record.
 */
#include "tool/settings.h"

#include <cstdio>
#include <cstring>

namespace k55 {

namespace {

// The width comes from the array's own size less one, so a char[8] gives 7 characters and the last
// element stays outside what the tool reads and writes.
template <size_t N>
Setting typed(std::string key, std::string label, char (&text)[N], Chars chars) {
  Setting s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.text = text;
  s.width = static_cast<int>(N - 1);
  s.chars = chars;
  return s;
}

// The count is deduced from the table, so the two cannot drift apart; valid values run from 0 to N
// - 1.
template <size_t N>
Setting choice(std::string key, std::string label, uint8_t& value, const char* const (&texts)[N]) {
  Setting s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.value = &value;
  s.texts = texts;
  s.count = static_cast<int>(N);
  return s;
}

// With no table, texts stays null and shown_value falls back to the plain number. Clearing
// editable makes the set command refuse the key.
Setting hidden_number(std::string key, std::string label, uint8_t& value) {
  Setting s;
  s.key = std::move(key);
  s.label = std::move(label);
  s.value = &value;
  s.editable = false;
  return s;
}

// Keys count from 0 as the record does, labels from 1: address[0].pn is labelled "Address 1 PN".
void add_addresses(std::vector<Setting>& all, Record& rec) {
  for (int k = 0; k < 4; ++k) {
    Structaddr& a = rec.address[k];
    const std::string key = "address[" + std::to_string(k) + "].";
    const std::string label = "Address " + std::to_string(k + 1) + " ";
    all.push_back(typed(key + "pn", label + "PN", a.pn, Chars::decimal));
    all.push_back(choice(key + "msgtype", label + "Message type", a.msgtype, text_msgtype));
    all.push_back(choice(key + "pnenable", label + "Active", a.pnenable, text_pnenable));
    all.push_back(choice(key + "disptypea", label + "Disp. type A", a.disptypea, text_disptype));
    all.push_back(choice(key + "disptypeb", label + "Disp. type B", a.disptypeb, text_disptype));
    all.push_back(choice(key + "disptypec", label + "Disp. type C", a.disptypec, text_disptype));
    all.push_back(choice(key + "disptyped", label + "Disp. type D", a.disptyped, text_disptype));
  }
}

// Here key and label both count from 0, unlike the addresses: pubbox[3].title is "Pub. folder 3
// Title".
void add_folders(std::vector<Setting>& all, Record& rec) {
  for (int k = 0; k < 12; ++k) {
    Structpbox& f = rec.pubbox[k];
    const std::string key = "pubbox[" + std::to_string(k) + "].";
    const std::string label = "Pub. folder " + std::to_string(k) + " ";
    all.push_back(typed(key + "title", label + "Title", f.title, Chars::hex));
    all.push_back(typed(key + "length", label + "Length", f.length, Chars::decimal));
    all.push_back(choice(key + "active", label + "Active", f.active, text_pboxactive));
  }
}

// The order of these lines is the order in which the settings are listed, in text and in JSON.
// Lookup goes by key, so moving a line does not affect find_setting.
void add_page2(std::vector<Setting>& all, Record& r) {
  all.push_back(typed("hellomsg", "Hello message", r.hellomsg, Chars::hex));
  all.push_back(typed("msgtonea", "Message tone A", r.msgtonea, Chars::hex));
  all.push_back(typed("msgtoneb", "Message tone B", r.msgtoneb, Chars::hex));
  all.push_back(typed("msgtonec", "Message tone C", r.msgtonec, Chars::hex));
  all.push_back(typed("msgtoned", "Message tone D", r.msgtoned, Chars::hex));
  all.push_back(typed("powtone", "Power on tone", r.powtone, Chars::hex));
  all.push_back(typed("lowcelltone", "Low cell tone", r.lowcelltone, Chars::hex));
  all.push_back(typed("lcdholdtime", "LCD hold time", r.lcdholdtime, Chars::decimal));
  all.push_back(choice("alerttime", "Alert time", r.alerttime, text_481632));
  all.push_back(choice("msgdisptime", "Msg. display time", r.msgdisptime, text_481632));
  all.push_back(choice("syncdelay", "Sync. delay", r.syncdelay, text_syncdelay));
  all.push_back(choice("lowcelldelay", "Low cell delay", r.lowcelldelay, text_lowcelldelay));
  all.push_back(choice("numchar", "Num. character set", r.numchar, text_numchar));
  all.push_back(typed("lcdcontbase", "LCD contrast base", r.lcdcontbase, Chars::decimal));
  all.push_back(choice("gbcns", "Character ROM type", r.gbcns, text_gbcns));
  all.push_back(choice("baudrate", "Baud rate", r.baudrate, text_baudrate));
  all.push_back(choice("remindalt", "Remind alert", r.remindalt, text_remindalt));
  all.push_back(choice("chidecode", "Chi. decode method", r.chidecode, text_chidecode));
  all.push_back(choice("urgcalltype", "Urgent call type", r.urgcalltype, text_urgcalltype));
  all.push_back(choice("repeatcall", "Repeat call check", r.repeatcall, text_repeatcall));
  all.push_back(choice("dateformat", "Date format", r.dateformat, text_dateformat));
  all.push_back(choice("menumodf", "Menu language", r.menumodf, text_menumodf));
  all.push_back(choice("pubcallno", "Pub. call number", r.pubcallno, text_pubcallno));
  all.push_back(typed("channelfreq", "Channel frequency", r.channelfreq, Chars::frequency));
  all.push_back(choice("pboxmode", "Pub. folder mode", r.pboxmode, text_pboxmode));
}

void add_unshown(std::vector<Setting>& all, Record& r) {
  // typed leaves editable at its default of true, so it has to be cleared here before the setting
  // is added.
  Setting model = typed("modelnum", "Model number", r.modelnum, Chars::model);
  model.editable = false;
  all.push_back(model);
  all.push_back(hidden_number("callend", "Call end", r.callend));
  all.push_back(hidden_number("recestime", "Receive time", r.recestime));
}

// Cuts blanks at the end only; leading ones stay. Text of nothing but blanks becomes empty.
std::string trimmed(const char* text) {
  std::string s(text);
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// Both ends of the range are included. For bits 7-4 the mask is (1 << 4) - 1 = 15, so a byte of
// 0xA5 gives (0xA5 >> 4) & 15 = 0xA. The value is shown with one hexadecimal digit, which suits
// groups of up to four bits.
Carried bits(int byte, const Image& in, int high, int low) {
  const uint32_t mask = (1u << (high - low + 1)) - 1;
  std::string name = "byte " + std::to_string(byte);
  name += high == low ? " bit " + std::to_string(high)
                      : " bits " + std::to_string(high) + "-" + std::to_string(low);
  return {name, (in[byte] >> low) & mask, 1};
}

Carried whole_byte(int byte, const Image& in, const char* what = nullptr) {
  std::string name = "byte " + std::to_string(byte);
  if (what != nullptr) name += std::string(" (") + what + ")";
  return {name, in[byte], 2};
}

}  // namespace

// Builds a fresh list on each call. The set and diff commands pair two such lists by index, so
// which settings are added must not depend on what the record holds.
std::vector<Setting> settings_of(Record& rec) {
  std::vector<Setting> all;
  add_addresses(all, rec);
  add_folders(all, rec);
  add_page2(all, rec);
  add_unshown(all, rec);
  return all;
}

// Returns a copy, which stays usable after the list is gone because its pointers lead into rec and
// not into the list.
std::optional<Setting> find_setting(Record& rec, const std::string& key) {
  for (Setting& s : settings_of(rec))
    if (s.key == key) return s;
  return std::nullopt;
}

// The text pointer is tested first, since a typed setting has no value to read. A value of 7 with
// a table of four texts is shown as "7" and not looked up past its end.
std::string shown_value(const Setting& s) {
  if (s.text != nullptr) return std::string(s.text, s.width);
  if (s.texts != nullptr && *s.value < s.count) return trimmed(s.texts[*s.value]);
  return std::to_string(*s.value);
}

int frame_of(const Setting& s) {
  // The length test must come first: size() - 3 would wrap around for a shorter key.
  if (s.key.size() < 3 || s.key.compare(s.key.size() - 3, 3, ".pn") != 0) return -1;
  uint32_t number = 0;
  // The low four bits of an ASCII digit are its value: '7' is 0x37 and gives 7. The number 1234565
  // leaves 5 when divided by 8, so its frame is 5. Even if the sum wrapped around, the three bits
  // used would still be right.
  for (int i = 0; i < s.width; ++i) number = number * 10 + (s.text[i] & 0x0F);
  return static_cast<int>(number & 7);
}

// Bytes 34 and 39 are listed in part: bits 4 and 7 of the one, bits 2, 5-6 and 7 of the other.
// Their remaining bits do not appear here.
std::vector<Carried> carried_of(const Images& img) {
  const Image& in = img.databufin;
  std::vector<Carried> all = {whole_byte(26, in),
                              whole_byte(27, in),
                              bits(30, in, 7, 4),
                              whole_byte(31, in),
                              whole_byte(32, in),
                              bits(34, in, 4, 4),
                              bits(34, in, 7, 7),
                              bits(39, in, 2, 2),
                              bits(39, in, 6, 5),
                              bits(39, in, 7, 7),
                              whole_byte(112, in, "chihead"),
                              whole_byte(113, in, "enghead"),
                              whole_byte(114, in, "clrhead")};
  for (int b = 115; b <= 119; ++b) all.push_back(whole_byte(b, in));
  for (int c = 23; c <= 35; ++c)
    all.push_back({"array 3 cell " + std::to_string(c), img.rarray3[c], 2});
  return all;
}

// `digits` is a minimum, filled up with zeros: hex(10, 2) gives "0x0A", and a larger value is
// still written in full.
std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace k55
