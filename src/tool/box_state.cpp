/*
 * Reads a run's journal and reports which pagers of the box are verified, skipped or left.
 * box_status_command rebuilds the run from the journal's header, plans it again, and reads the
 * outcomes against that plan before sorting the pagers by their last outcome. count_box gives the
 * same three-way split as bare numbers.
 */
#include "tool/box_state.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tool/batch_options.h"
#include "tool/common.h"
#include "tool/journal.h"

namespace k55 {

namespace {

// What became of a pager left, for the operator: "failed".
std::string left_because(const std::string& outcome) {
  if (outcome == "started") return "started, with no outcome yet (under way, or cut off)";
  return outcome;
}

// Sets `text` only on success. The file type is tested before opening, so that a FIFO is not
// waited on. An empty file gives empty text, not an error, because only the state of `in` is
// tested.
bool read_whole(const std::string& path, std::string& text, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "cannot read journal " + path + ": " +
             (ec ? ec.message() : std::string("not a regular file"));
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream whole;
  if (in) whole << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    *error = "cannot read journal " + path + ": " + std::strerror(errno);
    return false;
  }
  text = whole.str();
  return true;
}

}  // namespace

BoxCount count_box(int64_t count, const LastOutcomes& last) {
  BoxCount c;
  for (const auto& [k, outcome] : last) {
    if (outcome == "verified") ++c.verified;
    if (outcome == "skipped") ++c.skipped;
  }
  // Found by subtraction, so pagers with no entry count as left: of 10 with 6 verified, 1 skipped
  // and 1 failed, 3 are left. Each key in `last` must be below `count`.
  c.left = count - c.verified - c.skipped;
  return c;
}

// Needs ascending indexes without repeats. Indexes 0, 1, 2, 4 give "1-3, 5": j runs on to the end
// of each unbroken stretch, and i restarts after it.
std::string pager_ranges(const std::vector<int64_t>& pagers) {
  std::string text;
  for (size_t i = 0; i < pagers.size();) {
    size_t j = i;
    while (j + 1 < pagers.size() && pagers[j + 1] == pagers[j] + 1) ++j;
    text += (text.empty() ? "" : ", ") + std::to_string(pagers[i] + 1);
    if (j > i) text += "-" + std::to_string(pagers[j] + 1);
    i = j + 1;
  }
  return text;
}

int box_status_command(const std::string& path, Streams io) {
  std::string text;
  std::string error;
  if (!read_whole(path, text, &error)) {
    io.err << "k55tool: " << error << "\n";
    return kTrouble;
  }
  RunDescription run;
  Plan plan;
  RunState state;
  std::string refused;
  // The order matters: the plan needs the header's run, and the outcomes are read against the
  // plan. The first failure stops the chain.
  if (!read_header(text, path, run, &error) || make_plan(run, plan, &refused, io) != kDone ||
      !read_outcomes(text, path, plan, state, &error)) {
    io.err << "k55tool: refused: " << (refused.empty() ? error : refused) << "\n";
    return kRefused;
  }
  std::vector<int64_t> verified;
  std::vector<int64_t> skipped;
  std::vector<int64_t> left;
  // Counting k upwards keeps the three lists ascending, as pager_ranges needs.
  for (int64_t k = 0; k < plan.run.count; ++k) {
    const auto last = state.last.find(k);
    const std::string outcome = last == state.last.end() ? "" : last->second;
    (outcome == "verified" ? verified : outcome == "skipped" ? skipped : left).push_back(k);
  }
  io.out << "box: " << run.config << " to " << run.count << " pagers, numbered "
         << (run.listed() ? "from the list " + run.list_file : "by " + stepped_text(run))
         << "; journal " << path << "\n";
  const auto line = [&io](const char* what, const std::vector<int64_t>& pagers) {
    io.out << what << " " << pagers.size();
    if (!pagers.empty()) io.out << ": " << pager_ranges(pagers);
    io.out << "\n";
  };
  line("verified", verified);
  line("skipped", skipped);
  line("left", left);
  for (const int64_t k : left) {
    const auto last = state.last.find(k);
    if (last != state.last.end())
      io.out << "  pager " << k + 1 << ": " << left_because(last->second) << "\n";
  }
  for (const std::string& note : state.notes) io.err << "note: " << note << "\n";
  // Skipped pagers also make the status kRefused, even with none left.
  return left.empty() && skipped.empty() ? kDone : kRefused;
}

}  // namespace k55
