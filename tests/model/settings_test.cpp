// The one description of the settings against the layouts it describes: the
// record, the image's bytes and the arrays' cells, the screens' rows; and
// against the codec that puts each setting in its places.
#include "model/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/array3.h"
#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/pagernum.h"
#include "console/keys.h"
#include "editor/fieldmap.h"
#include "support/mode_print.h"
#include "support/rig.h"

namespace k55 {
namespace {

// The bits asked for must all lie in one spot, and shared spots count like held ones. An array
// cell is asked for with 0xFF, so its spot needs the full mask.
bool covers(const Setting& s, int array, int index, uint8_t bits) {
  for (const Spot& p : s.spots)
    if (p.array == array && p.index == index && (p.mask & bits) == bits) return true;
  return false;
}

// Each encoding starts from a zeroed image with the defaults of array 3 filled in, so two results
// differ only by what their records differ in.
Images encoded(Record& rec) {
  Images img{};
  deflt5001warray3(img);
  EXPECT_EQ(conv_databufout(rec, img), kEncoded);
  return img;
}

// Another value the setting takes, of the same frame for a pager number and
// keeping the folders within their total.
void change(Setting& s) {
  // A one-byte value steps on and wraps within its count: with four choices, 3 becomes 0.
  if (s.text == nullptr) {
    *s.value = static_cast<uint8_t>((*s.value + 1) % s.count);
    return;
  }
  // The frame is the pager number modulo 8, and 1000 is a multiple of 8. The digit must be below
  // 9, as nothing is carried.
  if (s.key.ends_with(".pn")) {
    s.text[3] = static_cast<char>(s.text[3] + 1);  // adds 1000: the frame stays
    return;
  }
  // Always gives a different character, and the small digits keep a folder's length low.
  char& last = s.text[s.width - 1];
  last = last == '1' ? '2' : '1';
}

// Replaces the first k in the key, so no k may stand before the index; a key without one makes
// replace throw.
std::string numbered(const std::string& key, int k) {
  std::string text = key;
  const size_t at = text.find('k');
  return text.replace(at, 1, std::to_string(k));
}

// One bit or cell of the memories: array 0 is the image.
using Bit = std::tuple<int, int, int>;

// The settings that hold each bit, and those that only move it, as the
// image's byte map and the arrays' cell map lay them out.
struct Layout {
  // A bit has one holder but may be moved by several settings, hence a single key here and a set
  // of keys below.
  std::map<Bit, std::string> held;
  std::map<Bit, std::set<std::string>> moved;

  // Both ends of the range are included and the mask applies to each byte: byte 28 with 0x0C
  // records bits 2 and 3.
  void hold(int first, int last, uint8_t mask, const std::string& key) {
    for (int b = first; b <= last; ++b)
      for (int bit = 0; bit < 8; ++bit)
        if ((mask >> bit & 1) != 0) held[{0, b, bit}] = key;
  }
  void hold_cells(int array, int first, int last, const std::string& key) {
    for (int c = first; c <= last; ++c) held[{array, c, 0}] = key;
  }
};

// Written out by hand and not derived from settings_of, so that the comparison with table_layout
// has two separate sources.
Layout expected_layout() {
  Layout l;
  const struct {
    int first, last;
    uint8_t mask;
    const char* key;
  } image[] = {
      {0, 13, 0xFF, "hellomsg"},     {14, 15, 0xFF, "msgtonea"},      {16, 17, 0xFF, "msgtoneb"},
      {18, 19, 0xFF, "msgtonec"},    {20, 21, 0xFF, "msgtoned"},      {22, 23, 0xFF, "powtone"},
      {24, 25, 0xFF, "lowcelltone"}, {28, 28, 0x03, "alerttime"},     {28, 28, 0x0C, "msgdisptime"},
      {28, 28, 0x70, "urgcalltype"}, {28, 28, 0x80, "chidecode"},     {29, 29, 0xFF, "lcdholdtime"},
      {33, 33, 0xFF, "lcdcontbase"}, {34, 34, 0x01, "gbcns"},         {34, 34, 0x02, "numchar"},
      {34, 34, 0x04, "remindalt"},   {34, 34, 0x08, "lowcelldelay"},  {34, 34, 0x20, "dateformat"},
      {34, 34, 0x40, "menumodf"},    {39, 39, 0x03, "repeatcall"},    {39, 39, 0x08, "pboxmode"},
      {39, 39, 0x10, "pubcallno"},   {120, 123, 0xFF, "channelfreq"}, {124, 126, 0xFF, "modelnum"},
  };
  for (const auto& row : image) l.hold(row.first, row.last, row.mask, row.key);
  // k counts from 0 here while the keys of the addresses count from 1: k = 2 is address[3], with
  // bit 2 of byte 30 and all of byte 37.
  for (int k = 0; k < 4; ++k) {
    l.hold(30, 30, static_cast<uint8_t>(1 << k), numbered("address[k].msgtype", k + 1));
    l.hold(35 + k, 35 + k, 0x03, numbered("address[k].disptypea", k + 1));
    l.hold(35 + k, 35 + k, 0x0C, numbered("address[k].disptypeb", k + 1));
    l.hold(35 + k, 35 + k, 0x30, numbered("address[k].disptypec", k + 1));
    l.hold(35 + k, 35 + k, 0xC0, numbered("address[k].disptyped", k + 1));
    // Addresses 1 and 2 in array 1, 3 and 4 in array 2: the state, then
    // the number; the frame of each pair in array 3.
    const int array = k / 2 + 1;
    // Each array takes two addresses of 19 cells. Address 3 has its state in cell 0 of array 2 and
    // its number in 1 to 18; address 4 has them in cell 19 and in 20 to 37.
    const int state = k % 2 == 0 ? 0 : 19;
    l.hold_cells(array, state, state, numbered("address[k].pnenable", k + 1));
    l.hold_cells(array, state + 1, state + 18, numbered("address[k].pn", k + 1));
    // The two addresses of a pair share these three cells, so neither number holds them and both
    // are entered as moving them.
    for (int c = k < 2 ? 0 : 3, n = 0; n < 3; ++c, ++n)
      l.moved[{3, c, 0}].insert(numbered("address[k].pn", k + 1));
  }
  // Folder keys count from 0, unlike those of the addresses. Folder 2 has its title in bytes 72 to
  // 75 and its call number in 44 and 45, which six settings move: length and state of folders 0, 1
  // and 2.
  for (int k = 0; k < 12; ++k) {
    l.hold(64 + 4 * k, 67 + 4 * k, 0xFF, numbered("pubbox[k].title", k));
    // The call numbers of a folder follow the lengths and states of every
    // folder up to it.
    for (int b = 40 + 2 * k; b <= 41 + 2 * k; ++b)
      for (int bit = 0; bit < 8; ++bit)
        for (int j = 0; j <= k; ++j)
          for (const char* what : {"pubbox[k].length", "pubbox[k].active"})
            l.moved[{0, b, bit}].insert(numbered(what, j));
  }
  l.hold_cells(3, 7, 7, "baudrate");
  l.hold_cells(3, 9, 10, "recestime");
  // Cell 10 is in both maps: recestime holds it, yet the baud rate changes what is stored there.
  l.moved[{3, 10, 0}].insert("baudrate");
  l.hold_cells(3, 11, 12, "syncdelay");
  l.hold_cells(3, 20, 20, "syncdelay");
  l.hold_cells(3, 17, 18, "callend");
  return l;
}

Layout table_layout() {
  Record rec{};
  Layout l;
  for (const Setting& s : settings_of(rec)) {
    for (const Spot& p : s.spots) {
      // An array cell is a single bit, entered as bit 0 whatever the mask says.
      for (int bit = 0; bit < (p.array == 0 ? 8 : 1); ++bit) {
        if (p.array == 0 && (p.mask >> bit & 1) == 0) continue;
        const Bit at{p.array, p.index, bit};
        if (p.shared) {
          l.moved[at].insert(s.key);
        } else {
          // Checked before the entry is overwritten, since the finished map would show only the
          // last of two holders.
          EXPECT_EQ(l.held.count(at), 0u) << s.key << " and " << l.held[at] << " hold " << p.array
                                          << "/" << p.index << "/" << bit;
          l.held[at] = s.key;
        }
      }
    }
  }
  return l;
}

TEST(SettingsTable, HoldsTheImageBytesAndTheArrayCellsAsLaidOut) {
  const Layout want = expected_layout();
  const Layout got = table_layout();
  EXPECT_EQ(got.held, want.held);
  EXPECT_EQ(got.moved, want.moved);
}

// Every byte of the record is one setting's (a text with its closing zero),
// except the head characters, which no setting shows or changes.
TEST(SettingsTable, EveryMemberOfTheRecordIsOneSetting) {
  Record rec{};
  const auto* base = reinterpret_cast<const uint8_t*>(&rec);
  std::vector<std::string> owner(sizeof rec);
  for (const Setting& s : settings_of(rec)) {
    // The pointers of a setting lead into rec itself, so their distance from base is the offset in
    // the record. A text of width 7 claims 8 bytes.
    const auto* first = s.text != nullptr ? reinterpret_cast<const uint8_t*>(s.text) : s.value;
    const int size = s.text != nullptr ? s.width + 1 : 1;
    for (int i = 0; i < size; ++i) {
      std::string& o = owner[static_cast<size_t>(first - base + i)];
      EXPECT_EQ(o, "") << s.key << " and " << o;
      o = s.key;
    }
  }
  for (const char* head : {rec.chihead, rec.enghead, rec.clrhead})
    for (size_t i = 0; i < sizeof rec.chihead; ++i)
      owner[static_cast<size_t>(reinterpret_cast<const uint8_t*>(head) - base) + i] = "head";
  // Padding between members would show up here as bytes without an owner, so the record must have
  // none.
  for (size_t i = 0; i < owner.size(); ++i) EXPECT_NE(owner[i], "") << "record byte " << i;
}

int submodes_of(Mode mode) {
  if (is_address_mode(mode)) return 4;
  return is_folder_mode(mode) ? 12 : 1;
}

TEST(SettingsTable, EveryFieldOfTheEditorIsOneSettingAndOnlyTheShownAreChanged) {
  Record rec{};
  const std::vector<Setting> all = settings_of(rec);
  for (Mode mode = kFirstMode; mode <= kLastMode; mode = next(mode)) {
    for (int sub = 0; sub < submodes_of(mode); ++sub) {
      const auto n = std::count_if(all.begin(), all.end(), [&](const Setting& s) {
        return s.mode == mode && s.submode == sub;
      });
      EXPECT_EQ(n, 1) << "mode " << mode << " submode " << sub;
    }
  }
  // The two must agree both ways: a setting without a field in the editor cannot be changed, and
  // one with a field can.
  for (const Setting& s : all) EXPECT_EQ(s.editable, s.mode.has_value()) << s.key;
  const std::vector<std::string> keys = setting_keys();
  // Seven settings for each of 4 addresses, three for each of 12 folders and 25 single ones make
  // 89. The set below proves that no key comes twice.
  EXPECT_EQ(keys.size(), 4u * 7 + 12 * 3 + 25);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  for (const std::string& key : keys) EXPECT_TRUE(find_setting(rec, key)->editable) << key;
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "modelnum"), 0);
  // The names count as the screen does: address[1] is Address 1.
  EXPECT_FALSE(find_setting(rec, "address[0].pn"));
  EXPECT_EQ(find_setting(rec, "address[4].pn")->label, "Address 4 PN");
  EXPECT_EQ(find_setting(rec, "pubbox[0].length")->label, "Pub. folder 0 Length");
}

// The label must not be longer than width, or the unsigned subtraction wraps. "Length" at width 12
// gets six spaces and the colon, 13 characters for columns 3 to 15.
std::string padded(const std::string& label, size_t width) {
  return label + std::string(width - label.size(), ' ') + ":";
}

// Strips spaces and opening brackets in front, spaces and closing brackets behind. Text with
// nothing else in it gives an empty string, as substr would throw on npos.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" [");
  const size_t last = text.find_last_not_of(" ]");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Each label stands on its field's row: page 2's left of the field, page
// 1's at the row's start, with the address or folder above the column.
void expect_labels_of_page(const test::Rig& r, int page) {
  Record rec{};
  for (const SettingRow& row : setting_rows()) {
    // Rows without a mode have no field on the screen; this is tested first because page_of needs
    // the mode's value.
    if (!row.mode || page_of(*row.mode) != page) continue;
    for (int k = 0; k < scope_count(row.scope); ++k) {
      const Place p = field_place(*row.mode, k, 0);
      const Setting s = setting_of_row(row, rec, k);
      if (page == 2) {
        EXPECT_EQ(r.text(p.row, p.col - 20, p.col - 2), padded(row.label, 18)) << s.key;
        continue;
      }
      EXPECT_EQ(r.text(p.row, 3, 15), padded(row.label, 12)) << s.key;
      // Addresses share one heading in row 4. A folder field goes back by its index to the first
      // row of its block and then one more: index 2 in row 12 has its heading in row 9.
      const int header = row.scope == Scope::address ? 4 : p.row - 1 - index_of(*row.mode);
      const std::string word = trimmed(r.text(header, 3, 14));
      const std::string number = trimmed(r.text(header, p.col, p.col + 6));
      EXPECT_EQ(word + " " + number + " " + row.label, s.label) << s.key;
    }
  }
}

TEST(SettingsTable, EveryLabelStandsOnItsFieldsRow) {
  test::Rig r;
  r.start();
  expect_labels_of_page(r, 1);
  // The rig shows one page at a time, so page 1 has to be checked before this key turns it.
  r.keys({key::PgDn});
  expect_labels_of_page(r, 2);
}

TEST(SettingsTable, TheEncoderPutsEachSettingInItsPlacesAndTheDecoderTakesItBack) {
  Record plain{};
  initram(plain);
  const Images before = encoded(plain);
  const size_t count = settings_of(plain).size();
  for (size_t i = 0; i < count; ++i) {
    Record rec = plain;
    // Taken from the copy, so the pointers in s lead into rec and change() leaves plain, the basis
    // of every comparison, as it was.
    Setting s = settings_of(rec)[i];
    if (!s.editable) continue;
    SCOPED_TRACE(s.key);
    const std::string was = shown_value(s);
    change(s);
    const std::string now = shown_value(s);
    ASSERT_NE(now, was);
    const Images after = encoded(rec);
    int moved = 0;
    // Stops at byte 126, the last one the layout describes; byte 127 is not compared.
    for (int b = 0; b < 127; ++b) {
      // The exclusive or leaves the changed bits: 0x05 against 0x06 gives 0x03, so bits 0 and 1
      // must each lie in a spot of this setting.
      const uint8_t differ = static_cast<uint8_t>(before.databufout[b] ^ after.databufout[b]);
      for (int bit = 0; bit < 8; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1 << bit);
        if ((differ & mask) == 0) continue;
        ++moved;
        EXPECT_TRUE(covers(s, 0, b, mask)) << "byte " << b << " bit " << bit;
      }
    }
    for (int a = 1; a <= 3; ++a) {
      for (int c = 0; c < 38; ++c) {
        if (warray(before, a)[c] == warray(after, a)[c]) continue;
        ++moved;
        EXPECT_TRUE(covers(s, a, c, 0xFF)) << "array " << a << " cell " << c;
      }
    }
    // Without a difference none of the checks above has run, so a setting the encoder ignores
    // would pass them.
    EXPECT_GT(moved, 0);
    // What was to be written is put on the read side, as if the memories had been written and read
    // back.
    Images back = after;
    back.databufin = after.databufout;
    for (int a = 1; a <= 3; ++a) rarray(back, a) = warray(after, a);
    // Decoding starts from the defaults and not from rec, so the new value can only have come out
    // of the image and the arrays.
    Record decoded{};
    initram(decoded);
    conv_databufin(decoded, back);
    EXPECT_EQ(shown_value(settings_of(decoded)[i]), now);
  }
}

}  // namespace
}  // namespace k55
