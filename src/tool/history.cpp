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
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

bool wanted(const HistoryLine& line, const HistoryFilter& filter) {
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
  if (line.pager) text += "  pager " + std::to_string(*line.pager) + " of " + line.journal;
  if (!line.difference.empty()) text += "  " + line.difference;
  if (!line.reason.empty()) text += "  " + line.reason;
  if (!line.backup.empty()) text += "  backup " + line.backup;
  return text;
}

}  // namespace

bool is_date(const std::string& text) {
  return shaped(text, "9999-99-99") || shaped(text, "9999-99-99T99:99:99Z");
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
  const bool read = each_history_line(
      path, filter.pn.empty() ? std::function<bool(std::string_view)>() : holds_number,
      [&](HistoryLine&& line) {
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
  if (listed == 0 && !json) io.err << "k55tool: no transfer in " << path << " matches\n";
  return listed == 0 ? kRefused : kDone;
}

}  // namespace k55
