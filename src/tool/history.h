// k55tool history: the transfers the history holds, newest last, those of
// one pager number or since a date.
#pragma once

#include <string>

#include "tool/tool.h"

namespace k55 {

struct HistoryFilter {
  std::string pn;     // seven digits; empty: every pager
  std::string since;  // YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ, UTC; empty: all time
};

// True for a date in the form --since takes: YYYY-MM-DD or
// YYYY-MM-DDTHH:MM:SSZ.
bool is_date(const std::string& text);
// Why a date of that form is none the calendar has ("there is no month
// 13"); empty when it is one.
std::string calendar_fault(const std::string& text);

// Lists the transfers of the history file `path` that the filter lets
// through, one a line (or one JSON object). 0 when at least one is listed,
// 1 when none is, 2 when the history cannot be read.
int history_command(const std::string& path, const HistoryFilter& filter, bool json, Streams io);

}  // namespace k55
