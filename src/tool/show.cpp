// The settings of configuration files, one file shown or two compared.
#include <iomanip>
#include <string>

#include "codec/byte_names.h"
#include "codec/decode.h"
#include "files/json_text.h"
#include "model/settings.h"
#include "tool/carried.h"
#include "tool/common.h"

namespace k55 {

namespace {

// A minimum width: a longer label is not cut, it pushes its colon to the right.
constexpr int kLabelWidth = 24;

// Adds the frame only where frame_of gives one, so a pager number reads "1234565 (frame 5)" and
// other settings stay plain.
std::string with_frame(const Setting& s) {
  const int frame = frame_of(s);
  std::string text = shown_value(s);
  if (frame >= 0) text += " (frame " + std::to_string(frame) + ")";
  return text;
}

// std::setw holds for the next output only, so it is given anew for each line; std::left stays set
// on the stream.
void line(std::ostream& out, const std::string& label, const std::string& value) {
  out << std::left << std::setw(kLabelWidth) << label << ": " << value << "\n";
}

// rec must be decoded from the same img, as the settings come from the one and the carried bytes
// and checksum from the other. A checksum that does not match is shown, not refused.
void show_text(const Images& img, Record& rec, std::ostream& out) {
  for (const Setting& s : settings_of(rec)) line(out, s.label, with_frame(s));
  out << "Not interpreted, carried:\n";
  for (const Carried& c : carried_of(img)) line(out, "  " + c.name, hex(c.value, c.digits));
  line(out, "Checksum",
       "stored " + hex(img.databufin[127], 2) + ", computed " + hex(checksum126(img.databufin), 2));
}

void show_json(const std::string& file, const Images& img, Record& rec, std::ostream& out) {
  Json json;
  json["file"] = file;
  json["settings"] = Json::array();
  for (const Setting& s : settings_of(rec)) {
    Json setting = {{"key", s.key}, {"label", s.label}, {"value", shown_value(s)}};
    // The "frame" member exists for pager numbers alone, so a reader of the JSON must expect it to
    // be absent elsewhere.
    if (frame_of(s) >= 0) setting["frame"] = static_cast<int64_t>(frame_of(s));
    json["settings"].push_back(setting);
  }
  json["carried"] = Json::array();
  for (const Carried& c : carried_of(img)) {
    json["carried"].push_back(Json{{"name", c.name}, {"value", hex(c.value, c.digits)}});
  }
  json["checksum"] = {{"stored", hex(img.databufin[127], 2)},
                      {"computed", hex(checksum126(img.databufin), 2)},
                      {"ok", checksum126(img.databufin) == img.databufin[127]}};
  out << json_text(json) << "\n";
}

// One setting, byte or cell that differs between the two files.
struct Difference {
  std::string key;    // the setting's name, or where the byte or cell is
  std::string label;  // the setting's label, or the settings the byte or cell holds
  std::string a;
  std::string b;
};

// Pairs the lists by index, which holds because settings_of gives each record the same order.
// Values are compared as shown, so an entry always has two texts that differ.
std::vector<Difference> setting_differences(Record& ra, Record& rb) {
  const std::vector<Setting> a = settings_of(ra);
  const std::vector<Setting> b = settings_of(rb);
  std::vector<Difference> found;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string va = with_frame(a[i]);
    const std::string vb = with_frame(b[i]);
    if (va != vb) found.push_back({a[i].key, a[i].label, va, vb});
  }
  return found;
}

// Compares the stored bytes whatever they mean, so it also finds differences in parts that no
// setting shows. The 128 bytes include the checksum at 127.
std::vector<Difference> raw_differences(const Images& a, const Images& b) {
  std::vector<Difference> found;
  for (int i = 0; i < 128; ++i) {
    const uint8_t x = a.databufin[i];
    const uint8_t y = b.databufin[i];
    if (x == y) continue;
    // The exclusive or leaves just the bits that differ: 0x12 against 0x16 gives 0x04, so the
    // lookup is asked about those bits and not the whole byte.
    found.push_back({"EEPROM byte " + std::to_string(i),
                     setting_of_bits(i, static_cast<uint8_t>(x ^ y)), hex(x, 2), hex(y, 2)});
  }
  // Arrays are numbered from 1, their cells from 0 to 37.
  for (int n = 1; n <= 3; ++n) {
    for (int c = 0; c < 38; ++c) {
      const uint8_t x = rarray(a, n)[c];
      const uint8_t y = rarray(b, n)[c];
      if (x == y) continue;
      found.push_back({"array " + std::to_string(n) + " cell " + std::to_string(c),
                       setting_of_cell(n, c), hex(x, 2), hex(y, 2)});
    }
  }
  return found;
}

// The differences as an array, each named by `what` ("key" or "place").
Json differences_json(const char* what, const std::vector<Difference>& found) {
  Json list = Json::array();
  for (const Difference& d : found) {
    Json one;
    one[what] = d.key;
    // The second member is named after the first: "label" goes with "key", "setting" with any
    // other name. The string_view makes this a comparison of text and not of pointers.
    one[std::string_view(what) == "key" ? "label" : "setting"] = d.label;
    one["a"] = d.a;
    one["b"] = d.b;
    list.push_back(one);
  }
  return list;
}

}  // namespace

// Succeeds whenever the file could be loaded; a wrong checksum appears in the output but does not
// change the status.
int show_command(const std::string& file, bool json, Streams io) {
  Images img;
  if (!load_read_side(file, img, io)) return kTrouble;
  Record rec;
  decode(img, rec);
  if (json) {
    show_json(file, img, rec, io.out);
  } else {
    show_text(img, rec, io.out);
  }
  return kDone;
}

// The status carries the answer: kDone when nothing differs, kRefused when something does,
// kTrouble when a file could not be loaded. If the first file fails, the second is not tried.
int diff_command(const std::string& a, const std::string& b, bool json, Streams io) {
  Images ia;
  Images ib;
  if (!load_read_side(a, ia, io) || !load_read_side(b, ib, io)) return kTrouble;
  Record ra;
  Record rb;
  decode(ia, ra);
  decode(ib, rb);
  const std::vector<Difference> settings = setting_differences(ra, rb);
  const std::vector<Difference> raw = raw_differences(ia, ib);
  // Both lists count, since a carried byte can differ while all settings agree. In text form two
  // equal files print nothing.
  const bool same = settings.empty() && raw.empty();
  if (json) {
    Json out;
    out["a"] = a;
    out["b"] = b;
    out["settings"] = differences_json("key", settings);
    out["raw"] = differences_json("place", raw);
    out["ok"] = same;
    io.out << json_text(out) << "\n";
  } else {
    for (const Difference& d : settings) io.out << d.label << ": " << d.a << " -> " << d.b << "\n";
    for (const Difference& d : raw)
      io.out << d.key << " (" << d.label << "): " << d.a << " -> " << d.b << "\n";
  }
  return same ? kDone : kRefused;
}

}  // namespace k55
