#include "tool/numbers_list.h"

#include <optional>

#include "model/shown.h"

namespace k55 {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A file of more bad lines than this is most likely no list at all; the
// refusal names these and counts the rest.
constexpr size_t kBadLinesNamed = 20;

struct Field {
  std::string text;
  bool quoted = false;
};

// One line cut into its fields at any of `separators`, outside double
// quotes ("" inside them is one quote); a '#' outside quotes starts a
// comment. Empty fields (";;" of empty cells) are left out.
struct ScannedLine {
  std::vector<Field> fields;
  bool comment = false;
  bool semicolon = false;  // the separators seen outside quotes
  bool comma = false;
  bool unclosed = false;  // a quote opened and never closed
};

bool is_blank(char ch) {
  return ch == ' ' || ch == '\t';
}

void end_field(Field& field, ScannedLine& line) {
  while (!field.text.empty() && is_blank(field.text.back())) field.text.pop_back();
  if (!field.text.empty()) line.fields.push_back(field);
  field = {};
}

ScannedLine scan(std::string_view text, std::string_view separators) {
  ScannedLine line;
  Field field;
  bool in_quotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (in_quotes) {
      if (ch != '"') {
        field.text += ch;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field.text += '"';
        ++i;
      } else {
        in_quotes = false;
      }
    } else if (ch == '"') {
      in_quotes = true;
      field.quoted = true;
    } else if (ch == '#') {
      line.comment = true;
      break;
    } else if (separators.find(ch) != std::string_view::npos) {
      line.semicolon |= ch == ';';
      line.comma |= ch == ',';
      end_field(field, line);
    } else if (!(is_blank(ch) && field.text.empty())) {
      field.text += ch;
    }
  }
  line.unclosed = in_quotes;
  end_field(field, line);
  return line;
}

// A header row names the columns: cut at the line's own separator (so that
// "Address 1;Address 2" keeps its words together), every field holds a
// letter. A mistyped number ("20050x8") sits among numbers and is no header.
bool is_header(std::string_view text, const ScannedLine& line) {
  const ScannedLine columns = scan(text, line.semicolon ? ";" : line.comma ? "," : " \t");
  for (const Field& f : columns.fields) {
    bool letter = false;
    for (const char ch : f.text) letter |= (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (!letter) return false;
  }
  return !columns.fields.empty();
}

// One number of a list: up to seven digits.
std::optional<int64_t> list_number(const std::string& word) {
  if (word.empty() || word.size() > 7) return std::nullopt;
  int64_t value = 0;
  for (const char ch : word) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// The line's numbers; else why they are none, each bad field quoted.
std::string take_numbers(const ScannedLine& line, std::vector<int64_t>& numbers) {
  std::string bad;
  int bad_count = 0;
  for (const Field& f : line.fields) {
    const std::optional<int64_t> number = list_number(f.text);
    if (number) {
      numbers.push_back(*number);
      continue;
    }
    bad += (bad.empty() ? "'" : ", '") + shown(f.text) + "'";
    ++bad_count;
  }
  if (bad_count == 0) return {};
  return bad + (bad_count == 1 ? " is no pager number" : " are no pager numbers") +
         " (up to seven digits)";
}

std::string counted(int n, const char* one, const char* more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

}  // namespace

std::string parse_numbers_list(std::string_view text, const std::string& name, NumbersList& list) {
  list = {};
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    return name +
           " is UTF-16 text (a spreadsheet's \"Unicode text\"); save it as CSV or plain text";
  }
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    list.form.byte_order_mark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<BadLine> bad;
  std::vector<int> blanks;  // blank lines since the last line with fields
  bool content = false;     // a line with fields came before
  int line_no = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const ScannedLine scanned = scan(line, " \t,;");
    if (scanned.comment) ++list.form.comments;
    if (scanned.unclosed) {
      bad.emplace_back(line_no, "a quote that is not closed");
      continue;
    }
    if (scanned.fields.empty()) {
      if (!scanned.comment) blanks.push_back(line_no);
      continue;
    }
    for (const int blank : blanks) bad.emplace_back(blank, "no numbers (one line for each pager)");
    blanks.clear();
    list.form.semicolons |= scanned.semicolon;
    for (const Field& f : scanned.fields) list.form.quoted |= f.quoted;
    if (!content && is_header(line, scanned)) {
      content = true;
      list.form.header_line = line_no;
      continue;
    }
    content = true;
    std::vector<int64_t> numbers;
    const std::string why = take_numbers(scanned, numbers);
    if (!why.empty()) {
      bad.emplace_back(line_no, why);
      continue;
    }
    list.pagers.push_back(std::move(numbers));
    list.lines.push_back(line_no);
  }
  list.form.blank_at_end = static_cast<int>(blanks.size());
  if (!bad.empty()) return bad_lines_refusal(name, bad);
  if (list.pagers.empty()) return name + " holds no pager's numbers";
  return {};
}

std::string bad_lines_refusal(const std::string& name, const std::vector<BadLine>& bad) {
  if (bad.size() == 1) return name + " line " + std::to_string(bad[0].first) + ": " + bad[0].second;
  std::string text = name + " has " + std::to_string(bad.size()) + " bad lines:";
  for (size_t i = 0; i < bad.size() && i < kBadLinesNamed; ++i)
    text += "\n  line " + std::to_string(bad[i].first) + ": " + bad[i].second;
  if (bad.size() > kBadLinesNamed) {
    text += "\n  and " + std::to_string(bad.size() - kBadLinesNamed) + " more, up to line " +
            std::to_string(bad.back().first);
  }
  return text;
}

std::string form_text(const ListForm& form) {
  std::vector<std::string> parts;
  if (form.byte_order_mark) parts.emplace_back("a byte-order mark");
  if (form.header_line != 0)
    parts.push_back("a header row (line " + std::to_string(form.header_line) + ")");
  if (form.semicolons) parts.emplace_back("';' between fields");
  if (form.quoted) parts.emplace_back("quoted fields");
  if (form.comments != 0) parts.push_back(counted(form.comments, "comment", "comments"));
  if (form.blank_at_end != 0)
    parts.push_back(counted(form.blank_at_end, "blank line", "blank lines") + " at the end");
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

}  // namespace k55
