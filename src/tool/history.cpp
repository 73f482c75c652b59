#include "tool/history.h"

#include <algorithm>
#include <cctype>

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
  std::vector<int> damaged;
  std::string error;
  const auto lines = read_history(path, &damaged, &error);
  if (!lines) {
    io.err << "k55tool: " << error << "\n";
    return kTrouble;
  }
  for (const int n : damaged) {
    io.err << "note: history " << path << " line " << n << " is no transfer's line; passed over\n";
  }
  std::vector<const HistoryLine*> listed;
  for (const HistoryLine& line : *lines)
    if (wanted(line, filter)) listed.push_back(&line);
  if (json) {
    Json out;
    out["history"] = path;
    out["transfers"] = Json::array();
    for (const HistoryLine* line : listed) out["transfers"].push_back(history_json(*line));
    out["ok"] = !listed.empty();
    io.out << json_text(out) << "\n";
  } else {
    for (const HistoryLine* line : listed) io.out << text_of(*line) << "\n";
  }
  if (listed.empty() && !json) io.err << "k55tool: no transfer in " << path << " matches\n";
  return listed.empty() ? kRefused : kDone;
}

}  // namespace k55
