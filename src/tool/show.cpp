// The settings of configuration files, one file shown or two compared.
#include <iomanip>
#include <string>

#include "codec/byte_names.h"
#include "codec/decode.h"
#include "model/settings.h"
#include "tool/carried.h"
#include "tool/common.h"
#include "tool/json.h"

namespace k55 {

namespace {

constexpr int kLabelWidth = 24;

std::string with_frame(const Setting& s) {
  const int frame = frame_of(s);
  std::string text = shown_value(s);
  if (frame >= 0) text += " (frame " + std::to_string(frame) + ")";
  return text;
}

void line(std::ostream& out, const std::string& label, const std::string& value) {
  out << std::left << std::setw(kLabelWidth) << label << ": " << value << "\n";
}

// What a setting moves besides itself, where no screen says so.
std::string also_sets(const Setting& s, const Record& rec) {
  if (s.value != &rec.baudrate) return {};
  return " (a write sets Receive time to " + std::to_string(receive_time_of(rec.baudrate)) + ")";
}

void show_text(const Images& img, Record& rec, std::ostream& out) {
  for (const Setting& s : settings_of(rec)) line(out, s.label, with_frame(s) + also_sets(s, rec));
  out << "Not interpreted, carried:\n";
  for (const Carried& c : carried_of(img)) line(out, "  " + c.name, hex(c.value, c.digits));
  line(out, "Checksum",
       "stored " + hex(img.databufin[127], 2) + ", computed " + hex(checksum126(img.databufin), 2));
}

void show_json(const std::string& file, const Images& img, Record& rec, std::ostream& out) {
  JsonWriter json(out);
  json.begin_object();
  json.member("file", file);
  json.key("settings");
  json.begin_array();
  for (const Setting& s : settings_of(rec)) {
    json.begin_object();
    json.member("key", s.key);
    json.member("label", s.label);
    json.member("value", shown_value(s));
    if (frame_of(s) >= 0) {
      json.member("frame", static_cast<int64_t>(frame_of(s)));
    }
    json.end_object();
  }
  json.end_array();
  json.key("carried");
  json.begin_array();
  for (const Carried& c : carried_of(img)) {
    json.begin_object();
    json.member("name", c.name);
    json.member("value", hex(c.value, c.digits));
    json.end_object();
  }
  json.end_array();
  json.key("checksum");
  json.begin_object();
  json.member("stored", hex(img.databufin[127], 2));
  json.member("computed", hex(checksum126(img.databufin), 2));
  json.member("ok", checksum126(img.databufin) == img.databufin[127]);
  json.end_object();
  json.end_object();
  out << "\n";
}

// One setting, byte or cell that differs between the two files.
struct Difference {
  std::string key;    // the setting's name, or where the byte or cell is
  std::string label;  // the setting's label, or the settings the byte or cell holds
  std::string a;
  std::string b;
};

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

std::vector<Difference> raw_differences(const Images& a, const Images& b) {
  std::vector<Difference> found;
  for (int i = 0; i < 128; ++i) {
    const uint8_t x = a.databufin[i];
    const uint8_t y = b.databufin[i];
    if (x == y) continue;
    found.push_back({"EEPROM byte " + std::to_string(i),
                     setting_of_bits(i, static_cast<uint8_t>(x ^ y)), hex(x, 2), hex(y, 2)});
  }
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

void differences_json(JsonWriter& json, const char* name, const char* what,
                      const std::vector<Difference>& found) {
  json.key(name);
  json.begin_array();
  for (const Difference& d : found) {
    json.begin_object();
    json.key(what);
    json.value(d.key);
    json.key(std::string_view(what) == "key" ? "label" : "setting");
    json.value(d.label);
    json.key("a");
    json.value(d.a);
    json.key("b");
    json.value(d.b);
    json.end_object();
  }
  json.end_array();
}

}  // namespace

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
  const bool same = settings.empty() && raw.empty();
  if (json) {
    JsonWriter out(io.out);
    out.begin_object();
    out.key("a");
    out.value(a);
    out.key("b");
    out.value(b);
    differences_json(out, "settings", "key", settings);
    differences_json(out, "raw", "place", raw);
    out.key("ok");
    out.value(same);
    out.end_object();
    io.out << "\n";
  } else {
    for (const Difference& d : settings) io.out << d.label << ": " << d.a << " -> " << d.b << "\n";
    for (const Difference& d : raw)
      io.out << d.key << " (" << d.label << "): " << d.a << " -> " << d.b << "\n";
  }
  return same ? kDone : kRefused;
}

}  // namespace k55
