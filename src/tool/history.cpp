/*
 * Lists the transfers of a history file that pass a filter on pager number and earliest time, and
 * checks the dates such a filter is given. A date goes through is_date for its form and then
 * calendar_fault for its values, in that order. The listing has each_history_line hand over one
 * parsed line at a time, tests it with wanted, and either prints it at once or collects it for a
 * single JSON document.
 */
#include "tool/history.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>
#include <vector>

#include "files/history.h"
#include "files/json_text.h"
#include "tool/common.h"

namespace k55 {

namespace {

// True when `text` is digits where `shape` has '9' and the same character
// elsewhere.
bool shaped(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    // A '9' in the shape stands for any digit, so "2024-02-30" has the shape "9999-99-99" although
    // no calendar has that day; calendar_fault finds that out.
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

bool wanted(const HistoryLine& line, const HistoryFilter& filter) {
  // Times are compared as text, which works because year, month and day come first with fixed
  // widths. A bare date sorts before any time on that day: "2024-03-01" is less than
  // "2024-03-01T00:00:00Z", so the whole day is let through.
  if (!filter.since.empty() && line.time < filter.since) return false;
  if (filter.pn.empty()) return true;
  return std::any_of(line.numbers.begin(), line.numbers.end(),
                     [&filter](const PagerNumber& n) { return n.pn == filter.pn; });
}

std::string text_of(const HistoryLine& line) {
  std::string text = line.time + "  " + line.programme + " " + line.command + "  " + line.outcome;
  std::string numbers;
  for (const PagerNumber& n : line.numbers) numbers += (numbers.empty() ? "" : " ") + n.pn;
  text += "  " + (numbers.empty() ? std::string("no active address") : numbers);
  // The pager is stored counting from 0 and shown counting from 1: a stored 0 reads "pager 1 of"
  // the journal.
  if (line.pager) text += "  pager " + std::to_string(*line.pager + 1) + " of " + line.journal;
  if (!line.difference.empty()) text += "  " + line.difference;
  if (!line.reason.empty()) text += "  " + line.reason;
  if (!line.backup.empty()) text += "  backup " + line.backup;
  return text;
}

}  // namespace

bool is_date(const std::string& text) {
  return shaped(text, "9999-99-99") || shaped(text, "9999-99-99T99:99:99Z");
}

std::string calendar_fault(const std::string& text) {
  // Counts on a text that is_date has accepted: the parts are cut at fixed places, and stoi would
  // throw on anything but digits.
  const auto part = [&text](size_t at, size_t size) { return std::stoi(text.substr(at, size)); };
  const int year = part(0, 4);
  const int month = part(5, 2);
  const int day = part(8, 2);
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  if (month < 1 || month > 12) return "there is no month " + std::to_string(month);
  // 2024 divides by 4 and not by 100, so it is a leap year; 1900 is none, and 2000 is one because
  // it divides by 400. "2024-02-30" thus gives "February 2024 has no day 30 (it has 29)".
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month was checked above, which keeps the index month - 1 within the table.
  if (day < 1 || day > days[month - 1]) {
    return std::string(kMonths[month - 1]) + " " + std::to_string(year) + " has no day " +
           std::to_string(day) + " (it has " + std::to_string(days[month - 1]) + ")";
  }
  // Ten characters are a date without a time, and the places read below do not exist in it.
  if (text.size() == 10) return {};
  if (part(11, 2) > 23) return "there is no hour " + std::to_string(part(11, 2));
  if (part(14, 2) > 59) return "there is no minute " + std::to_string(part(14, 2));
  if (part(17, 2) > 59) return "there is no second " + std::to_string(part(17, 2));
  return {};
}

int history_command(const std::string& path, const HistoryFilter& filter, bool json, Streams io) {
  std::string error;
  std::vector<int> damaged;
  int64_t listed = 0;
  // --json answers one document: what it lists is kept until the end; the
  // text is written line by line.
  Json transfers = Json::array();
  // A line that does not hold the number as a JSON text cannot be one of
  // its transfers: it is passed over unparsed.
  const std::string quoted = "\"" + filter.pn + "\"";
  const auto holds_number = [&quoted](std::string_view text) {
    return text.find(quoted) != std::string_view::npos;
  };
  // Without a number to look for, `quoted` would be a bare pair of quotation marks, so an empty
  // function is passed instead of the test.
  const bool read = each_history_line(
      path, filter.pn.empty() ? std::function<bool(std::string_view)>() : holds_number,
      [&](HistoryLine&& line) {
        // The text test before parsing is only a rough sieve, as the number could stand in another
        // member of the line; this check on the parsed line decides.
        if (!wanted(line, filter)) return;
        ++listed;
        if (json) {
          transfers.push_back(history_json(line));
        } else {
          io.out << text_of(line) << "\n";
        }
      },
      &damaged, &error);
  if (!read) {
    io.err << "k55tool: " << error << "\n";
    return kTrouble;
  }
  // Damaged lines do not change the result. They are told on the error stream, so that with --json
  // standard output holds nothing but the document.
  for (const int n : damaged) {
    io.err << "note: history " << path << " line " << n << " is no transfer's line; passed over\n";
  }
  if (json) {
    Json out;
    out["history"] = path;
    out["transfers"] = std::move(transfers);
    out["ok"] = listed > 0;
    io.out << json_text(out) << "\n";
  }
  // With --json an empty listing is told by "ok" being false in the document; the exit code is
  // kRefused either way.
  if (listed == 0 && !json) io.err << "k55tool: no transfer in " << path << " matches\n";
  return listed == 0 ? kRefused : kDone;
}

}  // namespace k55
