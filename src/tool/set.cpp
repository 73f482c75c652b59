// Changing settings of a configuration file by their record names, with the
// editor's rules and the encoder's refusals.
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "codec/encode.h"
#include "codec/pagernum.h"
#include "codec/validate.h"
#include "model/settings.h"
#include "model/shown.h"
#include "tool/carried.h"
#include "tool/common.h"
#include "tool/nearest.h"

namespace k55 {

namespace {

// std::toupper is undefined for negative arguments, which a plain char above 0x7F can be, hence
// the cast to unsigned char first.
std::string upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// Cuts blanks at both ends, but not tabs. Text of nothing but blanks returns early, since substr
// with npos as its start would throw.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// True for empty text, so a caller that needs at least one character has to test for that itself.
bool all_of(const std::string& text, bool (*good)(char)) {
  for (const char ch : text)
    if (!good(ch)) return false;
  return true;
}

bool decimal(char ch) {
  return ch >= '0' && ch <= '9';
}
// Takes capitals only; assign_text runs the value through upper before testing it.
bool hexadecimal(char ch) {
  return decimal(ch) || (ch >= 'A' && ch <= 'F');
}
bool frequency(char ch) {
  return decimal(ch) || ch == '.' || ch == ' ';
}

// Three texts A, B and C give "A, B or C (or 0 to 2)": the last one is joined by " or ", those
// between by a comma.
std::string choices(const Setting& s) {
  std::string list;
  for (int i = 0; i < s.count; ++i) {
    list += (i == 0 ? "" : i + 1 == s.count ? " or " : ", ") + trimmed(s.texts[i]);
  }
  return list + " (or 0 to " + std::to_string(s.count - 1) + ")";
}

// Returns an empty string on success and otherwise the reason, with the setting left as it was.
// Table texts are tried before numbers, so where a table's texts are numbers themselves, a typed 4
// picks the entry that reads 4 and not entry 4. Case and outer blanks do not count.
std::string assign_choice(Setting& s, const std::string& value) {
  const std::string wanted = upper(trimmed(value));
  for (int i = 0; i < s.count; ++i) {
    if (upper(trimmed(s.texts[i])) == wanted) {
      *s.value = static_cast<uint8_t>(i);
      return {};
    }
  }
  // The limit of two digits, all of them decimal, keeps std::stoi from throwing. "03" is taken as
  // entry 3; a number at or past the count falls through to the refusal.
  if (!wanted.empty() && wanted.size() <= 2 && all_of(wanted, decimal) &&
      std::stoi(wanted) < s.count) {
    *s.value = static_cast<uint8_t>(std::stoi(wanted));
    return {};
  }
  return s.label + " takes " + choices(s);
}

// Copies exactly `width` characters and no terminator, so the caller must have padded the text to
// the full width first.
void put(Setting& s, const std::string& text) {
  std::memcpy(s.text, text.data(), static_cast<size_t>(s.width));
}

// A number of up to the field's width, with the limits the editor keeps.
std::string assign_decimal(Setting& s, const std::string& value) {
  const std::string w = std::to_string(s.width);
  if (value.empty() || static_cast<int>(value.size()) > s.width || !all_of(value, decimal))
    return s.label + " takes up to " + w + " decimal digits";
  // Pads on the left with zeros, which keeps the number's value: "45" in a field of three becomes
  // "045".
  const std::string text = std::string(s.width - value.size(), '0') + value;
  const int number = std::stoi(text);
  // These two settings have limits on the number itself; the other decimal fields are bound by
  // digits and width alone. The field is written after this loop, so a refused number leaves it
  // untouched.
  for (const auto& [key, limits] : {std::pair{"lcdholdtime", kLcdHoldTimeLimits},
                                    std::pair{"lcdcontbase", kLcdContBaseLimits}}) {
    if (s.key == key && (number < limits.low || number > limits.high))
      return s.label + " takes " + limit_text(limits.low, s.width) + " to " +
             limit_text(limits.high, s.width);
  }
  put(s, text);
  return {};
}

// Returns an empty string once the field is written, or the reason for refusing. Each kind fills
// its field differently: decimal pads with zeros on the left, hex must come at full width, and
// frequency pads with blanks on the right.
std::string assign_text(Setting& s, const std::string& value) {
  const std::string w = std::to_string(s.width);
  switch (s.chars) {
    case Chars::decimal:
      return assign_decimal(s, value);
    case Chars::hex: {
      // Typed keys reach the field in capitals.
      const std::string text = upper(value);
      if (static_cast<int>(text.size()) != s.width || !all_of(text, hexadecimal))
        return s.label + " takes " + w + " hexadecimal digits";
      put(s, text);
      return {};
    }
    // Serves the frequency field. The model number would land here too, but it is not editable, so
    // apply turns it away earlier.
    default:
      // An empty value passes both tests and fills the whole field with blanks.
      if (static_cast<int>(value.size()) > s.width || !all_of(value, frequency))
        return s.label + " takes up to " + w + " characters 0-9, '.' or blank";
      put(s, value + std::string(s.width - value.size(), ' '));
      return {};
  }
}

// The folder an assignment names, or -1.
int folder_of(const std::string& key) {
  // std::stoi stops at the closing bracket, so "pubbox[11].title" gives 11. It would throw if no
  // digit followed the "[", so the key must already have been found by find_setting.
  if (key.rfind("pubbox[", 0) != 0) return -1;
  return std::stoi(key.substr(7));
}

// Applies one KEY=VALUE; the exit status when it cannot.
int apply(Record& rec, const std::string& assignment, std::vector<int>& folders, Streams io) {
  // The split is at the first '=', so the value may be empty or hold further '=' signs, while an
  // empty key is refused.
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    io.err << "k55tool: " << shown(assignment) << ": not KEY=VALUE\n";
    return kTrouble;
  }
  const std::string key = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  // The Setting is a copy, but its pointers lead into rec, so assigning through it changes the
  // record.
  std::optional<Setting> s = find_setting(rec, key);
  if (!s || !s->editable) {
    io.err << "k55tool: " << shown(key) << ": no such setting" << did_you_mean(key, setting_keys())
           << " (k55tool --help names them)\n";
    return kTrouble;
  }
  const std::string problem =
      s->text != nullptr ? assign_text(*s, value) : assign_choice(*s, value);
  if (!problem.empty()) {
    io.err << "k55tool: refused, " << shown(assignment) << ": " << problem << "\n";
    return kRefused;
  }
  const int folder = folder_of(key);
  if (folder < 0) return kDone;
  // A folder is noted once per assignment, so it is listed twice when both its title and its
  // length are set. Of the folder settings only "active" has a value pointer, which keeps titles
  // and lengths out of the switch-off below.
  folders.push_back(folder);
  // As on the screen: a folder switched off takes every folder after it along.
  if (s->value != nullptr && *s->value == 1) inact_hafterpbox(rec, static_cast<uint8_t>(folder));
  return kDone;
}

// The encoder checks only active addresses, so it may store another number
// for an inactive one; the operator hears of each number that changed.
void report_changed_numbers(const Record& rec, const Images& img, Streams io) {
  // Works on a copy, because read_as_written changes the images it is given. Decoding that copy
  // gives the numbers to compare with those asked for.
  Images saved = img;
  read_as_written(saved);
  Record back;
  decode(saved, back);
  for (int i = 0; i < 4; ++i) {
    const std::string asked(rec.address[i].pn, 7);
    const std::string kept(back.address[i].pn, 7);
    if (asked == kept) continue;
    io.err << "k55tool: " << scope_key(Scope::address, i) << "pn " << asked << " is saved as "
           << kept << " (the number of an inactive address is not checked)\n";
  }
}

// Every setting the file holds otherwise now, told by its label and name, so
// that a name mistaken for another shows what it changed.
void report_changes(Record& before, Record& after, Streams io) {
  // The two lists can be paired by index because settings_of builds the same settings in the same
  // order for any record.
  const std::vector<Setting> was = settings_of(before);
  const std::vector<Setting> is = settings_of(after);
  for (size_t i = 0; i < was.size(); ++i) {
    if (shown_value(was[i]) == shown_value(is[i])) continue;
    io.err << "k55tool: changed " << is[i].label << " (" << is[i].key
           << "): " << shown_value(was[i]) << " -> " << shown_value(is[i]) << "\n";
  }
}

}  // namespace

// Works on a record in memory and saves last, so any refusal on the way returns before save_side
// is reached. Messages go to io.err, as io.out may carry the saved file itself.
int set_command(const std::string& in, const std::string& out,
                const std::vector<std::string>& assignments, bool force, Streams io) {
  Images img;
  if (!load_read_side(in, img, io)) return kTrouble;
  if (refused_by_check(img, in, force, "takes it with these corrections", io)) return kRefused;
  chkdata(img);
  Record rec;
  decode(img, rec);
  // Copied after chkdata and decode, so report_changes measures from the record the assignments
  // start with, not from the bytes in the file.
  Record before = rec;
  std::vector<int> folders;
  for (const std::string& a : assignments) {
    const int status = apply(rec, a, folders, io);
    if (status != kDone) return status;
  }
  // Checked once after all assignments, so that settings which only fit together may be given in
  // any order.
  const std::string problem = folder_problem(rec, folders, true);
  if (!problem.empty()) {
    io.err << "k55tool: refused:" << kFolderErrorText << " (" << problem << ")\n";
    return kRefused;
  }
  const uint8_t code = encode_record(rec, img);
  if (code != kEncoded) {
    io.err << "k55tool: refused, " << refusal(code, rec) << "\n";
    return kRefused;
  }
  if (!save_side(out, img.databufout, img.warray1, img.warray2, img.warray3, io)) return kTrouble;
  // Told only after the save succeeded, so no change is announced that was not stored.
  report_changes(before, rec, io);
  report_changed_numbers(rec, img, io);
  return kDone;
}

int set_keys(Streams io) {
  for (const std::string& key : setting_keys()) io.out << key << "\n";
  return kDone;
}

}  // namespace k55
