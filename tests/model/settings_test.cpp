// The one description of the settings against every other place that knows
// a setting: the editor's field map, the byte names of the status line and
// k55tool, and the codec that puts each setting in its place.
#include "model/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/array3.h"
#include "codec/byte_names.h"
#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/pagernum.h"
#include "editor/fieldmap.h"
#include "support/mode_print.h"

namespace k55 {
namespace {

int submodes_of(Mode mode) {
  if (mode <= Mode::DispTypeD) return 4;
  return mode <= Mode::FolderActive ? 12 : 1;
}

bool covers(const Setting& s, int array, int index, uint8_t bits) {
  for (const Spot& p : s.spots)
    if (p.array == array && p.index == index && (p.mask & bits) == bits) return true;
  return false;
}

bool claimed(const std::vector<Setting>& all, int array, int index, uint8_t bits) {
  for (const Setting& s : all)
    if (covers(s, array, index, bits)) return true;
  return false;
}

Images encoded(Record& rec) {
  Images img{};
  deflt5001warray3(img);
  EXPECT_EQ(conv_databufout(rec, img), kEncoded);
  return img;
}

// Another value the setting takes, of the same frame for a pager number and
// keeping the folders within their total.
void change(Setting& s) {
  if (s.text == nullptr) {
    *s.value = static_cast<uint8_t>((*s.value + 1) % s.count);
    return;
  }
  if (s.key.ends_with(".pn")) {
    s.text[3] = static_cast<char>(s.text[3] + 1);  // adds 1000: the frame stays
    return;
  }
  char& last = s.text[s.width - 1];
  last = last == '1' ? '2' : '1';
}

TEST(SettingsTable, EveryFieldOfTheEditorIsASettingOfTheTable) {
  Record rec{};
  initram(rec);
  const std::vector<Setting> all = settings_of(rec);
  for (Mode mode = kFirstMode; mode <= kLastMode; mode = next(mode)) {
    for (int sub = 0; sub < submodes_of(mode); ++sub) {
      const Field f = field_of(rec, mode, sub);
      int found = 0;
      for (const Setting& s : all) {
        if (s.mode != mode || s.submode != sub) continue;
        ++found;
        EXPECT_EQ(f.text, s.text) << s.key;
        EXPECT_EQ(f.value, s.value) << s.key;
        if (s.value != nullptr) {
          EXPECT_EQ(f.texts, s.texts) << s.key;
          EXPECT_EQ(f.highest + 1, s.count) << s.key;
        }
      }
      EXPECT_EQ(found, 1) << "mode " << mode << " submode " << sub;
    }
  }
  for (const Setting& s : all) {
    if (!s.mode) {
      EXPECT_FALSE(s.editable) << s.key;
      continue;
    }
    EXPECT_LE(*s.mode, kLastMode) << s.key;
    EXPECT_LT(s.submode, submodes_of(*s.mode)) << s.key;
  }
}

TEST(SettingsTable, EveryNamedPlaceOfTheMemoriesBelongsToASetting) {
  Record rec{};
  initram(rec);
  const std::vector<Setting> all = settings_of(rec);
  for (int b = 0; b < 127; ++b) {
    for (int bit = 0; bit < 8; ++bit) {
      const uint8_t mask = static_cast<uint8_t>(1 << bit);
      const std::string name = setting_of_bits(b, mask);
      if (name == "not interpreted" || name.starts_with("head character")) continue;
      EXPECT_TRUE(claimed(all, 0, b, mask)) << "byte " << b << " bit " << bit << ": " << name;
    }
  }
  for (int a = 1; a <= 3; ++a) {
    for (int c = 0; c < 38; ++c) {
      const std::string name = setting_of_cell(a, c);
      if (name == "not interpreted" || name.starts_with("fixed cell")) continue;
      EXPECT_TRUE(claimed(all, a, c, 0xFF)) << "array " << a << " cell " << c << ": " << name;
    }
  }
}

// The byte names call each place by the setting's label, or by that of the
// other setting the place holds (the receive time follows the baud rate);
// the call numbers of the folders and the frames of the pager numbers are
// named for the place, as they belong to more than one setting.
TEST(SettingsTable, TheByteNamesCallEachPlaceByItsSetting) {
  Record rec{};
  initram(rec);
  const std::vector<Setting> all = settings_of(rec);
  for (const Setting& s : all) {
    for (const Spot& p : s.spots) {
      const std::string name =
          p.array == 0 ? setting_of_bits(p.index, p.mask) : setting_of_cell(p.array, p.index);
      if (name.find("call number") != std::string::npos || name.starts_with("PN frame")) continue;
      bool named = false;
      for (const Setting& t : all)
        named = named ||
                (covers(t, p.array, p.index, p.mask) && name.find(t.label) != std::string::npos);
      EXPECT_TRUE(named) << s.key << " at " << p.array << "/" << p.index << ": " << name;
    }
  }
}

TEST(SettingsTable, TheEncoderPutsEachSettingInItsPlacesAndTheDecoderTakesItBack) {
  Record plain{};
  initram(plain);
  const Images before = encoded(plain);
  const size_t count = settings_of(plain).size();
  for (size_t i = 0; i < count; ++i) {
    Record rec = plain;
    Setting s = settings_of(rec)[i];
    if (!s.editable) continue;
    SCOPED_TRACE(s.key);
    const std::string was = shown_value(s);
    change(s);
    const std::string now = shown_value(s);
    ASSERT_NE(now, was);
    const Images after = encoded(rec);
    int moved = 0;
    for (int b = 0; b < 127; ++b) {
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
    EXPECT_GT(moved, 0);
    Images back = after;
    back.databufin = after.databufout;
    for (int a = 1; a <= 3; ++a) rarray(back, a) = warray(after, a);
    Record decoded{};
    initram(decoded);
    conv_databufin(decoded, back);
    EXPECT_EQ(shown_value(settings_of(decoded)[i]), now);
  }
}

}  // namespace
}  // namespace k55
