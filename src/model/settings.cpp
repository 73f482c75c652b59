/*
 * Describes the settings in one constant table, kRows, and answers questions about them from it. A
 * row names a setting and holds plain functions that find its member in a record and its places in
 * the image and arrays. setting_of_row binds a row to a record and to an address or folder index,
 * and the lists, key lookups and field lookups go through the same rows. The settings handed out
 * point into the record they were made from, so that record must outlive them and stay where it
 * is.
 */
#include "model/settings.h"

#include <type_traits>
#include <utility>

#include "model/images.h"

namespace k55 {

namespace {

// ---- the member a row edits, in the record or in address or folder k

template <class Owner, class T>
Owner owner_of(T Owner::*);

// owner_of needs no body, as it is named only inside decltype: the compiler deduces the class from
// the member pointer, so &Structaddr::pn gives Structaddr.
template <auto M>
using OwnerOf = decltype(owner_of(M));

// k counts from 0 and is not checked, so it must be below scope_count of the member's scope; a
// member of the record itself ignores it. The branches must be if constexpr, because a member
// pointer of one struct does not compile against another.
template <auto M>
auto* member(Record& rec, int k) {
  if constexpr (std::is_same_v<OwnerOf<M>, Structaddr>) {
    return &(rec.address[k].*M);
  } else if constexpr (std::is_same_v<OwnerOf<M>, Structpbox>) {
    return &(rec.pubbox[k].*M);
  } else {
    return &(rec.*M);
  }
}

// The member is an array, and returning it yields a pointer to its first character inside the
// record, not a copy.
template <auto M>
char* text_of(Record& rec, int k) {
  return *member<M>(rec, k);
}

template <auto M>
uint8_t* value_of(Record& rec, int k) {
  return member<M>(rec, k);
}

template <auto M>
constexpr Scope scope_of() {
  if constexpr (std::is_same_v<OwnerOf<M>, Structaddr>) return Scope::address;
  if constexpr (std::is_same_v<OwnerOf<M>, Structpbox>) return Scope::folder;
  return Scope::record;
}

// ---- places in the image and the arrays

using Spots = std::vector<Spot> (*)(int k);

// Array number 0 stands for the EEPROM image, and both ends of the run are included. The mask
// picks the setting's bits in the byte; shared marks a spot that does not belong to this setting
// alone.
std::vector<Spot> bytes(int first, int last, uint8_t mask = 0xFF, bool shared = false) {
  std::vector<Spot> spots;
  for (int b = first; b <= last; ++b) spots.push_back({0, b, mask, shared});
  return spots;
}

std::vector<Spot> cells(int array, std::initializer_list<std::pair<int, int>> runs) {
  std::vector<Spot> spots;
  for (const auto& [first, last] : runs)
    for (int c = first; c <= last; ++c) spots.push_back({array, c});
  return spots;
}

// The run is given as template arguments because a row stores a bare function pointer, which
// cannot carry captured values. The unnamed parameter is there to match Spots.
template <int First, int Last, uint8_t Mask = 0xFF>
std::vector<Spot> byte_run(int) {
  return bytes(First, Last, Mask);
}

// Addresses 1 and 2 share array 1, 3 and 4 array 2: cell 0 or 19 holds the
// state, the 18 after it the number, and array 3 the frame of each pair.
int address_array(int k) {
  return k / 2 + 1;
}
int state_cell(int k) {
  return k % 2 == 0 ? 0 : 19;
}

// For k = 3 this gives cells 20 to 37 of array 2, then cells 3 to 5 of array 3. Those last three
// serve both addresses of the pair, hence the shared mark.
std::vector<Spot> number_spots(int k) {
  std::vector<Spot> spots = cells(address_array(k), {{state_cell(k) + 1, state_cell(k) + 18}});
  const int frame = k < 2 ? 0 : 3;
  for (int c = frame; c < frame + 3; ++c) spots.push_back({3, c, 0xFF, true});
  return spots;
}

std::vector<Spot> state_spots(int k) {
  return cells(address_array(k), {{state_cell(k), state_cell(k)}});
}

// Each address has one byte, 35 to 38, and its four display types take two bits each, enough for
// the four entries of text_disptype.
template <uint8_t Mask>
std::vector<Spot> display_type_spots(int k) {
  return bytes(35 + k, 35 + k, Mask);
}

// One byte serves the four addresses, a bit each: k = 2 has mask 0x04.
std::vector<Spot> message_type_spots(int k) {
  return bytes(30, 30, static_cast<uint8_t>(1 << k));
}

// Eight hexadecimal digits fill four bytes: folder 0 has bytes 64 to 67 and folder 11 has 108 to
// 111.
std::vector<Spot> title_spots(int k) {
  return bytes(64 + 4 * k, 67 + 4 * k);
}

// A folder's length and state move the call numbers of every later folder.
std::vector<Spot> call_number_spots(int k) {
  // For folder 3 the run is bytes 46 to 63, from its own first call number to the last one of
  // folder 11.
  return bytes(folder_first_byte(k), folder_last_byte(11), 0xFF, true);
}

// The baud rate sets a cell of the receive time too.
std::vector<Spot> baud_rate_spots(int) {
  std::vector<Spot> spots = cells(3, {{7, 7}, {10, 10}});
  // The last spot is cell 10, which receive_time_spots lists too, so the run for cell 10 must stay
  // last above.
  spots.back().shared = true;
  return spots;
}

std::vector<Spot> sync_delay_spots(int) {
  return cells(3, {{11, 12}, {20, 20}});
}

std::vector<Spot> call_end_spots(int) {
  return cells(3, {{17, 18}});
}

std::vector<Spot> receive_time_spots(int) {
  return cells(3, {{9, 10}});
}

// ---- rows

template <auto M>
constexpr SettingRow named(const char* name, const char* label) {
  SettingRow row;
  row.scope = scope_of<M>();
  row.name = name;
  row.label = label;
  return row;
}

template <auto M>
constexpr SettingRow typed(const char* name, const char* label, Chars chars,
                           std::optional<Mode> mode, Spots spots) {
  using Text = std::remove_reference_t<decltype(std::declval<OwnerOf<M>&>().*M)>;
  SettingRow row = named<M>(name, label);
  row.text = text_of<M>;
  // The width comes from the member's array size less its zero: pn is char[8], so 7 digits.
  row.width = static_cast<int>(std::extent_v<Text>) - 1;
  row.chars = chars;
  row.mode = mode;
  row.spots = spots;
  return row;
}

// N is deduced from the table of texts, so the count follows the table when an entry is added.
template <auto M, size_t N>
constexpr SettingRow choice(const char* name, const char* label, const char* const (&texts)[N],
                            Mode mode, Spots spots) {
  SettingRow row = named<M>(name, label);
  row.value = value_of<M>;
  row.texts = texts;
  row.count = static_cast<int>(N);
  row.mode = mode;
  row.spots = spots;
  return row;
}

// With no mode the setting is not editable, and with no texts shown_value gives its plain number.
template <auto M>
constexpr SettingRow hidden_number(const char* name, const char* label, Spots spots) {
  SettingRow row = named<M>(name, label);
  row.value = value_of<M>;
  row.spots = spots;
  return row;
}

using A = Structaddr;
using F = Structpbox;
using R = Record;

// The rows of one scope must stay together, since each_setting treats a run of equal scopes as one
// group, and the order here is the order of the lists. Settings that share an image byte need
// masks that do not overlap: in byte 28, 0x03, 0x0C, 0x70 and 0x80 divide the eight bits among
// four settings.
constexpr SettingRow kRows[] = {
    // Page 1: an address's rows ...
    typed<&A::pn>("pn", "PN", Chars::decimal, Mode::Pn, number_spots),
    choice<&A::msgtype>("msgtype", "Message type", text_msgtype, Mode::MsgType, message_type_spots),
    choice<&A::pnenable>("pnenable", "Active", text_pnenable, Mode::PnEnable, state_spots),
    choice<&A::disptypea>("disptypea", "Disp. type A", text_disptype, Mode::DispTypeA,
                          display_type_spots<0x03>),
    choice<&A::disptypeb>("disptypeb", "Disp. type B", text_disptype, Mode::DispTypeB,
                          display_type_spots<0x0C>),
    choice<&A::disptypec>("disptypec", "Disp. type C", text_disptype, Mode::DispTypeC,
                          display_type_spots<0x30>),
    choice<&A::disptyped>("disptyped", "Disp. type D", text_disptype, Mode::DispTypeD,
                          display_type_spots<0xC0>),
    // ... and a folder's.
    typed<&F::title>("title", "Title", Chars::hex, Mode::FolderTitle, title_spots),
    typed<&F::length>("length", "Length", Chars::decimal, Mode::FolderLength, call_number_spots),
    choice<&F::active>("active", "Active", text_pboxactive, Mode::FolderActive, call_number_spots),
    // Page 2.
    typed<&R::hellomsg>("hellomsg", "Hello message", Chars::hex, Mode::HelloMsg, byte_run<0, 13>),
    typed<&R::msgtonea>("msgtonea", "Message tone A", Chars::hex, Mode::MsgToneA, byte_run<14, 15>),
    typed<&R::msgtoneb>("msgtoneb", "Message tone B", Chars::hex, Mode::MsgToneB, byte_run<16, 17>),
    typed<&R::msgtonec>("msgtonec", "Message tone C", Chars::hex, Mode::MsgToneC, byte_run<18, 19>),
    typed<&R::msgtoned>("msgtoned", "Message tone D", Chars::hex, Mode::MsgToneD, byte_run<20, 21>),
    typed<&R::powtone>("powtone", "Power on tone", Chars::hex, Mode::PowTone, byte_run<22, 23>),
    typed<&R::lowcelltone>("lowcelltone", "Low cell tone", Chars::hex, Mode::LowCellTone,
                           byte_run<24, 25>),
    typed<&R::lcdholdtime>("lcdholdtime", "LCD hold time", Chars::decimal, Mode::LcdHoldTime,
                           byte_run<29, 29>),
    choice<&R::alerttime>("alerttime", "Alert time", text_481632, Mode::AlertTime,
                          byte_run<28, 28, 0x03>),
    choice<&R::msgdisptime>("msgdisptime", "Msg. display time", text_481632, Mode::MsgDispTime,
                            byte_run<28, 28, 0x0C>),
    choice<&R::syncdelay>("syncdelay", "Sync. delay", text_syncdelay, Mode::SyncDelay,
                          sync_delay_spots),
    choice<&R::lowcelldelay>("lowcelldelay", "Low cell delay", text_lowcelldelay,
                             Mode::LowCellDelay, byte_run<34, 34, 0x08>),
    choice<&R::numchar>("numchar", "Num. character set", text_numchar, Mode::NumChar,
                        byte_run<34, 34, 0x02>),
    typed<&R::lcdcontbase>("lcdcontbase", "LCD contrast base", Chars::decimal, Mode::LcdContBase,
                           byte_run<33, 33>),
    choice<&R::gbcns>("gbcns", "Character ROM type", text_gbcns, Mode::Gbcns,
                      byte_run<34, 34, 0x01>),
    choice<&R::baudrate>("baudrate", "Baud rate", text_baudrate, Mode::BaudRate, baud_rate_spots),
    choice<&R::remindalt>("remindalt", "Remind alert", text_remindalt, Mode::RemindAlt,
                          byte_run<34, 34, 0x04>),
    choice<&R::chidecode>("chidecode", "Chi. decode method", text_chidecode, Mode::ChiDecode,
                          byte_run<28, 28, 0x80>),
    choice<&R::urgcalltype>("urgcalltype", "Urgent call type", text_urgcalltype, Mode::UrgCallType,
                            byte_run<28, 28, 0x70>),
    choice<&R::repeatcall>("repeatcall", "Repeat call check", text_repeatcall, Mode::RepeatCall,
                           byte_run<39, 39, 0x03>),
    choice<&R::dateformat>("dateformat", "Date format", text_dateformat, Mode::DateFormat,
                           byte_run<34, 34, 0x20>),
    choice<&R::menumodf>("menumodf", "Menu language", text_menumodf, Mode::MenuModf,
                         byte_run<34, 34, 0x40>),
    choice<&R::pubcallno>("pubcallno", "Pub. call number", text_pubcallno, Mode::PubCallNo,
                          byte_run<39, 39, 0x10>),
    typed<&R::channelfreq>("channelfreq", "Channel frequency", Chars::frequency, Mode::ChannelFreq,
                           byte_run<120, 123>),
    choice<&R::pboxmode>("pboxmode", "Pub. folder mode", text_pboxmode, Mode::PboxMode,
                         byte_run<39, 39, 0x08>),
    // Never shown: carried between pager, files and record.
    typed<&R::modelnum>("modelnum", "Model number", Chars::model, std::nullopt, byte_run<124, 126>),
    hidden_number<&R::callend>("callend", "Call end", call_end_spots),
    hidden_number<&R::recestime>("recestime", "Receive time", receive_time_spots),
};

// Calls visit(row, k) in the order of settings_of: the rows of a scope
// stand together, and each address or folder has all of its rows in turn.
template <class Visit>
void each_setting(Visit visit) {
  const std::span<const SettingRow> rows = kRows;
  for (auto first = rows.begin(); first != rows.end();) {
    auto last = first;
    while (last != rows.end() && last->scope == first->scope) ++last;
    // The seven address rows are visited four times, then the three folder rows twelve times, then
    // the record's rows once. The outer loop is over k, so one address is finished before the next
    // begins.
    for (int k = 0; k < scope_count(first->scope); ++k)
      for (auto row = first; row != last; ++row) visit(*row, k);
    first = last;
  }
}

// The table texts are padded to a fixed width: "PUBLIC " becomes "PUBLIC", and a text of nothing
// but spaces becomes empty.
std::string trimmed(const char* text) {
  std::string s(text);
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

}  // namespace

std::span<const SettingRow> setting_rows() {
  return kRows;
}

int scope_count(Scope scope) {
  switch (scope) {
    case Scope::address:
      // Taken from the array's declared size, so the count follows the record.
      return static_cast<int>(std::extent_v<decltype(Record::address)>);
    case Scope::folder:
      return static_cast<int>(std::extent_v<decltype(Record::pubbox)>);
    default:
      return 1;
  }
}

std::string scope_name(Scope scope) {
  switch (scope) {
    case Scope::address:
      return "address";
    case Scope::folder:
      return "pubbox";
    default:
      return {};
  }
}

int scope_first(Scope scope) {
  return scope == Scope::address ? 1 : 0;
}

// Turns the index from 0 into the number shown: address index 0 gives "address[1]." and folder
// index 0 gives "pubbox[0].". A setting of the record itself has no prefix, so its key is the bare
// name, such as "baudrate".
std::string scope_key(Scope scope, int k) {
  if (scope == Scope::record) return {};
  return scope_name(scope) + "[" + std::to_string(k + scope_first(scope)) + "].";
}

std::string scope_label(Scope scope, int k) {
  switch (scope) {
    case Scope::address:
      return "Address " + std::to_string(k + 1) + " ";
    case Scope::folder:
      return "Pub. folder " + std::to_string(k) + " ";
    default:
      return {};
  }
}

// Takes the address number as shown, from 1, not the index from 0 that scope_key takes.
std::string pn_key(int address) {
  return scope_name(Scope::address) + "[" + std::to_string(address) + "].pn";
}

// The text and value pointers lead into rec, so writing through them changes the record. A row
// fills one of the two, and the other keeps its default. k must be within the row's scope, as the
// member functions do not check it.
Setting setting_of_row(const SettingRow& row, Record& rec, int k) {
  Setting s;
  s.key = scope_key(row.scope, k) + row.name;
  s.label = scope_label(row.scope, k) + row.label;
  if (row.text != nullptr) s.text = row.text(rec, k);
  s.width = row.width;
  s.chars = row.chars;
  if (row.value != nullptr) s.value = row.value(rec, k);
  s.texts = row.texts;
  s.count = row.count;
  s.editable = row.mode.has_value();
  s.mode = row.mode;
  s.submode = k;
  s.spots = row.spots(k);
  return s;
}

std::vector<Setting> settings_of(Record& rec) {
  std::vector<Setting> all;
  each_setting([&](const SettingRow& row, int k) { all.push_back(setting_of_row(row, rec, k)); });
  return all;
}

// The key must match whole, prefix included, as in "address[2].pn". The list is built anew for
// each call; the setting returned is a copy, but its pointers still lead into rec.
std::optional<Setting> find_setting(Record& rec, const std::string& key) {
  for (Setting& s : settings_of(rec))
    if (s.key == key) return s;
  return std::nullopt;
}

// Hidden rows are never found here, because an empty mode is not equal to any field.
const SettingRow* row_of_field(Mode mode) {
  for (const SettingRow& row : kRows)
    if (row.mode == mode) return &row;
  return nullptr;
}

std::optional<Setting> setting_of_field(Record& rec, Mode mode, int submode) {
  const SettingRow* row = row_of_field(mode);
  if (row == nullptr) return std::nullopt;
  // The remainder turns any submode into 0 for page 2, where the count is 1, and leaves a folder's
  // 0 to 11 as it is. submode must not be negative, since the remainder would be negative too.
  return setting_of_row(*row, rec, submode % scope_count(row->scope));
}

std::vector<std::string> setting_keys() {
  std::vector<std::string> keys;
  each_setting([&](const SettingRow& row, int k) {
    // Hidden settings are left out, so this list is shorter than that of settings_of, though in
    // the same order.
    if (row.mode) keys.push_back(scope_key(row.scope, k) + row.name);
  });
  return keys;
}

std::string shown_value(const Setting& s) {
  // Takes exactly width characters without looking for the zero.
  if (s.text != nullptr) return std::string(s.text, s.width);
  // A value beyond its table falls through to the plain number: baudrate 1 shows as "1200", but 7
  // would show as "7".
  if (s.texts != nullptr && *s.value < s.count) return trimmed(s.texts[*s.value]);
  return std::to_string(*s.value);
}

int frame_of(const Setting& s) {
  // The size is tested first because subtracting 3 from a shorter size would wrap around. Any
  // setting but an address number gives -1.
  if (s.key.size() < 3 || s.key.compare(s.key.size() - 3, 3, ".pn") != 0) return -1;
  uint32_t number = 0;
  // The low four bits of an ASCII digit are its value, and seven digits fit easily in 32 bits.
  for (int i = 0; i < s.width; ++i) number = number * 10 + (s.text[i] & 0x0F);
  // The frame is the number modulo 8: 2004013 gives 5.
  return static_cast<int>(number & 7);
}

}  // namespace k55
