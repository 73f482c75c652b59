// The text of a numbers list (batch --numbers FILE): one line of numbers per
// pager, as typed by hand or saved by a spreadsheet, with the forms the
// spreadsheet adds taken off and told back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k55 {

// What a list held besides its numbers, for the run to say how it read it.
struct ListForm {
  bool byte_order_mark = false;  // UTF-8's, as Excel writes it
  int header_line = 0;           // the line of the header row; 0 for none
  bool semicolons = false;       // fields separated by ';'
  bool quoted = false;           // fields in double quotes
  int comments = 0;              // lines with a '#' comment
  int blank_at_end = 0;          // blank lines after the last pager's
};

struct NumbersList {
  std::vector<std::vector<int64_t>> pagers;  // each pager's numbers, in line order
  std::vector<int> lines;                    // the file's line of each pager, from 1
  ListForm form;
};

// A line of the list at fault and why: {3, "'20050x8' is no pager number"}.
using BadLine = std::pair<int, std::string>;

// The pagers of `text`, the list called `name` in messages. Empty, or the
// refusal naming every bad line, each one's bad bytes quoted visibly.
std::string parse_numbers_list(std::string_view text, const std::string& name, NumbersList& list);

// One refusal for all the bad lines of the list `name`: "list.txt line 2:
// ..." for one, a line for each under "list.txt has 3 bad lines:" for more.
std::string bad_lines_refusal(const std::string& name, const std::vector<BadLine>& bad);

// "a byte-order mark, a header row (line 1), ';' between fields, ..."; empty
// for a list of plain lines of numbers.
std::string form_text(const ListForm& form);

}  // namespace k55
