// Shared pieces of the codec tests: text helpers, a bench System for the
// folder correction, record comparison and generators of the records the
// field editor can produce and of read sides as a pager or a file hands them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/scripted_console.h"
#include "link/cable.h"
#include "link/clock.h"
#include "link/link.h"
#include "model/images.h"
#include "model/record.h"
#include "programme/system.h"

namespace k55::codec_test {

// Copies exactly N - 1 characters and leaves the last byte of the field alone, so the terminator
// must already be there or be written by the caller. The value must have at least N - 1 readable
// bytes.
template <size_t N>
void set(char (&field)[N], const char* value) {
  std::memcpy(field, value, N - 1);
}

// Takes the N - 1 characters by count and never looks for a terminator, so it also works on a
// record filled with marker bytes.
template <size_t N>
std::string text(const char (&field)[N]) {
  return std::string(field, N - 1);
}

// Pads with zeros on the left, so 8 becomes 0000008. A larger value would come out longer than
// seven digits, which the pager number ranges used here rule out.
inline std::string seven_digits(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%07u", value);
  return buffer;
}

// A cable with nothing on it; the folder correction never touches the link.
class NullCable : public Cable {
 public:
  void set(Line, bool) override {}
  bool get(Line) override { return false; }
};

// Members are initialised in the order of declaration, so sys has to stay last: it is built from
// the console, the cable and the clock above it.
struct Bench {
  ScriptedConsole con;
  VirtualClock clock;
  NullCable cable;
  System sys{con, Link{cable, clock}};
};

// Names of the record fields that differ, texts by their characters only.
inline std::vector<std::string> differences(const Record& want, const Record& got) {
  // Only the fields listed below are compared. A field added to the record has to be added here
  // too, or a difference in it goes unseen.
  std::vector<std::string> out;
  auto field = [&](const std::string& name, const std::string& a, const std::string& b) {
    if (a != b) out.push_back(name + ": want \"" + a + "\" got \"" + b + "\"");
  };
  // Numbers go through the same text comparison, so both kinds of field report in one format.
  auto number = [&](const std::string& name, int a, int b) {
    field(name, std::to_string(a), std::to_string(b));
  };
  for (int k = 0; k < 4; ++k) {
    const Structaddr& a = want.address[k];
    const Structaddr& b = got.address[k];
    const std::string n = "address[" + std::to_string(k) + "].";
    field(n + "pn", text(a.pn), text(b.pn));
    number(n + "msgtype", a.msgtype, b.msgtype);
    number(n + "pnenable", a.pnenable, b.pnenable);
    number(n + "disptypea", a.disptypea, b.disptypea);
    number(n + "disptypeb", a.disptypeb, b.disptypeb);
    number(n + "disptypec", a.disptypec, b.disptypec);
    number(n + "disptyped", a.disptyped, b.disptyped);
  }
  for (int k = 0; k < 12; ++k) {
    const Structpbox& a = want.pubbox[k];
    const Structpbox& b = got.pubbox[k];
    const std::string n = "pubbox[" + std::to_string(k) + "].";
    field(n + "title", text(a.title), text(b.title));
    field(n + "length", text(a.length), text(b.length));
    number(n + "active", a.active, b.active);
  }
  field("hellomsg", text(want.hellomsg), text(got.hellomsg));
  field("msgtonea", text(want.msgtonea), text(got.msgtonea));
  field("msgtoneb", text(want.msgtoneb), text(got.msgtoneb));
  field("msgtonec", text(want.msgtonec), text(got.msgtonec));
  field("msgtoned", text(want.msgtoned), text(got.msgtoned));
  field("powtone", text(want.powtone), text(got.powtone));
  field("lowcelltone", text(want.lowcelltone), text(got.lowcelltone));
  field("lcdholdtime", text(want.lcdholdtime), text(got.lcdholdtime));
  number("alerttime", want.alerttime, got.alerttime);
  number("msgdisptime", want.msgdisptime, got.msgdisptime);
  number("syncdelay", want.syncdelay, got.syncdelay);
  number("lowcelldelay", want.lowcelldelay, got.lowcelldelay);
  number("numchar", want.numchar, got.numchar);
  field("lcdcontbase", text(want.lcdcontbase), text(got.lcdcontbase));
  number("gbcns", want.gbcns, got.gbcns);
  number("baudrate", want.baudrate, got.baudrate);
  number("remindalt", want.remindalt, got.remindalt);
  number("chidecode", want.chidecode, got.chidecode);
  number("urgcalltype", want.urgcalltype, got.urgcalltype);
  number("repeatcall", want.repeatcall, got.repeatcall);
  number("dateformat", want.dateformat, got.dateformat);
  number("menumodf", want.menumodf, got.menumodf);
  number("pubcallno", want.pubcallno, got.pubcallno);
  field("channelfreq", text(want.channelfreq), text(got.channelfreq));
  number("pboxmode", want.pboxmode, got.pboxmode);
  field("modelnum", text(want.modelnum), text(got.modelnum));
  number("callend", want.callend, got.callend);
  number("recestime", want.recestime, got.recestime);
  field("chihead", text(want.chihead), text(got.chihead));
  field("enghead", text(want.enghead), text(got.enghead));
  field("clrhead", text(want.clrhead), text(got.clrhead));
  return out;
}

// A pager number is an 18-bit address field times 8 plus a frame of 0 to 7, so each excluded range
// is one whole field of eight numbers. 2007664 / 8 is 0x3D44E and 2045056 / 8 is 0x3E690; the
// numbers below 8 and above 2097143 are fields 0 and 0x3FFFF.
inline bool pn_valid(uint32_t v) {
  return v >= 8 && !(v >= 2007664 && v <= 2007671) && !(v >= 2045056 && v <= 2045063) &&
         v <= 2097143;
}

// Address fields that no pager number in the valid ranges has.
inline constexpr uint32_t kRejectedFields[4] = {0x00000, 0x3D44E, 0x3E690, 0x3FFFF};

// Draws its values from one seeded engine, so a seed repeats its sequence of records and images.
// Adding, removing or reordering a draw changes whatever is generated after it for the same seed.
class Gen {
 public:
  explicit Gen(uint32_t seed) : rng_(seed) {}

  // Both ends are included, and lo must not exceed hi.
  int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint8_t byte() { return static_cast<uint8_t>(num(0, 255)); }
  // Compares a draw from 0 to 99, so 0 never succeeds and 100 always does.
  bool chance(int percent) { return num(0, 99) < percent; }
  // The set must not be empty, or the upper end of the draw would be -1.
  char pick(const char* set) { return set[num(0, static_cast<int>(std::strlen(set)) - 1)]; }

  template <size_t N>
  void fill(char (&field)[N], const char* set) {
    for (size_t i = 0; i + 1 < N; ++i) field[i] = pick(set);
    field[N - 1] = 0;
  }

  // Pads to the full width of the field, so 7 in a field of four bytes becomes 007. The value must
  // be non-negative and fit in N - 1 digits, since set() copies no more than that, and the buffer
  // limits the width to seven digits.
  template <size_t N>
  void decimal(char (&field)[N], int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(N - 1), value);
    set(field, buffer);
    field[N - 1] = 0;
  }

  // A pager number in the valid ranges; often one at a border.
  uint32_t valid_pn() {
    // The first and last valid numbers beside each excluded range.
    static constexpr uint32_t kBorders[] = {8, 2007663, 2007672, 2045055, 2045064, 2097143};
    if (chance(10)) return kBorders[num(0, 5)];
    // Only 16 numbers in this range are excluded, so a repeat is rare.
    for (;;) {
      const uint32_t v = static_cast<uint32_t>(num(8, 2097143));
      if (pn_valid(v)) return v;
    }
  }

  // Folders 0 to k-1 active with lengths of 1 or more adding up to at most
  // 100, the rest inactive with any length.
  void folders(Record& rec) {
    const int active = num(0, 12);
    int budget = 100;
    for (int k = 0; k < 12; ++k) {
      Structpbox& f = rec.pubbox[k];
      fill(f.title, "0123456789ABCDEF");
      if (k < active) {
        // Keeps one call in reserve for each active folder still to come, so none is left without
        // a length. With 12 active folders the first may take at most 100 - 11 = 89. The cap of 99
        // keeps a single folder within two digits.
        const int most = std::min(99, budget - (active - k - 1));
        const int len = num(1, most);
        budget -= len;
        decimal(f.length, len);
        // The flag is inverted: 0 marks an active folder and 1 an inactive one.
        f.active = 0;
      } else {
        decimal(f.length, num(0, 99));
        f.active = 1;
      }
    }
  }

  // Four pager numbers obeying the pair frame rule and the duplicate rule.
  void addresses(Record& rec) {
    uint32_t values[4];
    for (int k = 0; k < 4; ++k) {
      Structaddr& a = rec.address[k];
      a.pnenable = static_cast<uint8_t>(num(0, 1));
      a.msgtype = static_cast<uint8_t>(num(0, 1));
      a.disptypea = static_cast<uint8_t>(num(0, 3));
      a.disptypeb = static_cast<uint8_t>(num(0, 3));
      a.disptypec = static_cast<uint8_t>(num(0, 3));
      a.disptyped = static_cast<uint8_t>(num(0, 3));
      // Compares address fields, not whole numbers: two numbers that differ only in their frame,
      // the low three bits, count as duplicates.
      bool clash;
      do {
        values[k] = valid_pn();
        clash = false;
        for (int j = 0; j < k; ++j) clash |= (values[j] >> 3) == (values[k] >> 3);
      } while (clash);
    }
    // When both addresses of a pair are enabled they must share a frame, so the second takes the
    // low three bits of the first: 2004013 and 1000 become 2004013 and 1005. The address fields
    // stay as drawn, so the numbers remain free of duplicates.
    for (int pair = 0; pair < 4; pair += 2) {
      const Structaddr& first = rec.address[pair];
      const Structaddr& second = rec.address[pair + 1];
      if (first.pnenable && second.pnenable) {
        // Rejected numbers are whole address fields, so a frame never is.
        values[pair + 1] = (values[pair + 1] & ~7u) | (values[pair] & 7u);
      }
    }
    // An inactive address may repeat any other one.
    for (int k = 0; k < 4; ++k) {
      // Takes over the address field of the other number but keeps its own frame. Enabled
      // addresses are left alone, so the rules established above still hold for them.
      const int other = num(0, 3);
      if (!rec.address[k].pnenable && other != k && chance(20)) {
        values[k] = (values[other] & ~7u) | (values[k] & 7u);
      }
    }
    // The texts are written last, because the two loops above may still change the values.
    for (int k = 0; k < 4; ++k) set(rec.address[k].pn, seven_digits(values[k]).c_str());
  }

  // The record starts zeroed, which supplies the terminators of the pager numbers that set() does
  // not write. The ranges stay within what the editor can produce, so the limits here are part of
  // what the tests assume.
  Record record() {
    Record rec{};
    addresses(rec);
    folders(rec);
    const char* hex = "0123456789ABCDEF";
    fill(rec.hellomsg, hex);
    fill(rec.msgtonea, hex);
    fill(rec.msgtoneb, hex);
    fill(rec.msgtonec, hex);
    fill(rec.msgtoned, hex);
    fill(rec.powtone, hex);
    fill(rec.lowcelltone, hex);
    decimal(rec.lcdholdtime, num(0, 255));
    decimal(rec.lcdcontbase, num(8, 63));
    fill(rec.channelfreq, "0123456789. ");
    // The letters stop at E because the code for F is the space in this field.
    fill(rec.modelnum, "0123456789ABCDE ");
    fill(rec.chihead, hex);
    fill(rec.enghead, hex);
    fill(rec.clrhead, hex);
    rec.alerttime = static_cast<uint8_t>(num(0, 3));
    rec.msgdisptime = static_cast<uint8_t>(num(0, 3));
    rec.syncdelay = static_cast<uint8_t>(num(0, 4));
    rec.lowcelldelay = static_cast<uint8_t>(num(0, 1));
    rec.numchar = static_cast<uint8_t>(num(0, 1));
    rec.gbcns = static_cast<uint8_t>(num(0, 1));
    rec.baudrate = static_cast<uint8_t>(num(0, 1));
    rec.remindalt = static_cast<uint8_t>(num(0, 1));
    rec.chidecode = static_cast<uint8_t>(num(0, 1));
    rec.urgcalltype = static_cast<uint8_t>(num(0, 4));
    // Stops at 2, although decoding can also deliver 3 from the two bits of this setting.
    rec.repeatcall = static_cast<uint8_t>(num(0, 2));
    rec.dateformat = static_cast<uint8_t>(num(0, 1));
    rec.menumodf = static_cast<uint8_t>(num(0, 1));
    rec.pubcallno = static_cast<uint8_t>(num(0, 1));
    rec.pboxmode = static_cast<uint8_t>(num(0, 1));
    rec.callend = static_cast<uint8_t>(num(0, 2));
    rec.recestime = static_cast<uint8_t>(num(0, 3));
    return rec;
  }

  template <size_t N>
  void noise(std::array<uint8_t, N>& bytes) {
    for (auto& b : bytes) b = byte();
  }

  void bits(Cells& cells) {
    for (auto& c : cells) c = static_cast<uint8_t>(num(0, 1));
  }

  // Address fields of the four addresses: usually random and apart from one
  // another, sometimes one that the encoder rejects.
  void fields(Images& img) {
    uint32_t values[4];
    for (int k = 0; k < 4; ++k) {
      bool clash;
      do {
        // Any 18-bit value may come up, so a rejected field can also appear without the draw on
        // the next line.
        values[k] = static_cast<uint32_t>(num(0, (1 << 18) - 1));
        if (chance(8)) values[k] = kRejectedFields[num(0, 3)];
        clash = false;
        for (int j = 0; j < k; ++j) clash |= values[j] == values[k];
      } while (clash);
    }
    // Two addresses share each array: the first has its field in cells 1 to 18, the second in
    // cells 20 to 37. Cells 0 and 19 hold the enable flags and are not touched here.
    Cells* arrays[4] = {&img.rarray1, &img.rarray1, &img.rarray2, &img.rarray2};
    for (int k = 0; k < 4; ++k) {
      const int first = k % 2 ? 20 : 1;
      // The highest bit goes into the first cell, so a field of 1 sets only the last of the 18
      // cells.
      for (int i = 0; i < 18; ++i) (*arrays[k])[first + i] = (values[k] >> (17 - i)) & 1;
    }
  }

  // A read side as a pager or a file hands it: any image bytes, with
  // folder layouts and a contrast value that often pass the checks, and
  // arrays of 0 and 1.
  void read_side(Images& img) {
    // Noise fills the whole image first, and the steps below then replace parts of it with
    // plausible values. When a chance fails, the noise stays and may or may not pass the checks.
    noise(img.databufin);
    Image& in = img.databufin;
    if (chance(80)) in[33] = static_cast<uint8_t>(num(8, 63));
    if (chance(80)) {
      const int active = num(0, 12);
      int budget = 100;
      for (int k = 0; k < 12; ++k) {
        if (k < active) {
          const int len = num(1, std::min(99, budget - (active - k - 1)));
          budget -= len;
          // The last number is at most 255 - len + len - 1 = 254, so an active folder never starts
          // at 0xFF, the mark of an inactive one.
          const int first = num(0, 255 - len);  // no wrap, so the range rises
          in[40 + 2 * k] = static_cast<uint8_t>(first);
          in[41 + 2 * k] = static_cast<uint8_t>(first + len - 1);
        } else {
          // Only the first byte marks the folder as inactive; the second keeps its noise, which
          // decoding has to ignore.
          in[40 + 2 * k] = 0xFF;
        }
      }
    }
    bits(img.rarray1);
    bits(img.rarray2);
    bits(img.rarray3);
    // Has to follow the random bits, which would otherwise overwrite the address fields chosen
    // here.
    fields(img);
  }

  // Hands out the engine itself, so draws made through it also advance the sequence of this
  // generator.
  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
};

}  // namespace k55::codec_test
