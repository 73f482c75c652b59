#include "tool/batch_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "codec/pagernum.h"
#include "files/durable.h"
#include "tool/common.h"

namespace k55 {

namespace {

std::string address_name(int address, const std::string& number) {
  return "Address " + std::to_string(address + 1) + " (PN " + number + ")";
}

// The line of the list that holds pager k's numbers; a resumed run's list
// comes from the journal, one line for each pager.
int list_line(const RunDescription& run, size_t k) {
  return k < run.list_lines.size() ? run.list_lines[k] : static_cast<int>(k) + 1;
}

// Where the pager's numbers come from, for a refusal: "pager 3" or
// "list.txt line 4".
std::string pager_name(const RunDescription& run, int64_t k) {
  if (run.listed()) return run.list_file + " line " + std::to_string(list_line(run, k));
  return "pager " + std::to_string(k + 1);
}

// Every pager of the run encodes and no number is given twice; else the
// first pager and address that fails.
std::string check_run(const Plan& plan) {
  std::map<int64_t, std::pair<int64_t, int>> given;
  Images img;
  const int64_t count = static_cast<int64_t>(plan.pagers.size());
  for (int64_t k = 0; k < count; ++k) {
    const std::string refused = encode_pager(plan, k, img);
    if (!refused.empty()) return pager_name(plan.run, k) + ": " + refused;
    for (const auto& [address, number] : plan.pagers[k]) {
      const auto [at, fresh] = given.emplace(number, std::make_pair(k, address));
      if (fresh) continue;
      std::string text = pager_name(plan.run, k) + ": " + address_name(address, pn_text(number)) +
                         " is the number of " + pager_name(plan.run, at->second.first) +
                         " Address " + std::to_string(at->second.second + 1);
      if (!plan.run.listed()) {
        text += "; a --step of " + std::to_string(smallest_step(plan.pagers[0], count)) +
                " keeps the pagers' numbers apart";
      }
      return text;
    }
  }
  return {};
}

// The numbers of each pager from the run's step or list; the list lines
// that do not give one number per active address are refused, all at once.
std::string number_pagers(const std::map<int, int64_t>& configured, Plan& plan) {
  const RunDescription& run = plan.run;
  plan.pagers.clear();
  if (!run.listed()) {
    Numbers first = configured;
    const int64_t shift = *run.first - configured.begin()->second;
    for (auto& [address, number] : first) number += shift;
    for (int64_t k = 0; k < run.count; ++k) {
      Numbers n;
      for (const auto& [address, number] : first) n[address] = number + k * run.step;
      plan.pagers.push_back(n);
    }
    return {};
  }
  std::vector<BadLine> bad;
  for (size_t k = 0; k < run.list.size(); ++k) {
    const std::vector<int64_t>& line = run.list[k];
    if (line.size() != configured.size()) {
      bad.emplace_back(list_line(run, k),
                       std::to_string(line.size()) + (line.size() == 1 ? " number" : " numbers") +
                           " for the " + std::to_string(configured.size()) + " active addresses");
      continue;
    }
    Numbers n;
    size_t i = 0;
    for (const auto& [address, number] : configured) n[address] = line[i++];
    plan.pagers.push_back(n);
  }
  return bad.empty() ? std::string() : bad_lines_refusal(run.list_file, bad);
}

}  // namespace

// Pagers k and k + m clash when a difference d of pager 0's numbers is m
// times the step, m below the count. A step of whole frames (8) keeps every
// number in its frame, so the frame rules hold for each pager as for pager 0.
int64_t smallest_step(const Numbers& numbers0, int64_t count) {
  std::vector<int64_t> differences;
  for (const auto& [a, na] : numbers0)
    for (const auto& [b, nb] : numbers0)
      if (na > nb) differences.push_back(na - nb);
  for (int64_t step = kFrames;; step += kFrames) {
    const bool apart = std::none_of(differences.begin(), differences.end(),
                                    [&](int64_t d) { return d % step == 0 && d / step < count; });
    if (apart) return step;
  }
}

std::string pn_text(int64_t number) {
  char text[24];
  std::snprintf(text, sizeof text, "%07lld", static_cast<long long>(number));
  return text;
}

std::string numbers_line(const Numbers& numbers) {
  std::string line;
  for (const auto& [address, number] : numbers) line += (line.empty() ? "" : " ") + pn_text(number);
  return line;
}

bool read_numbers_text(const std::string& path, std::string* text, std::string* error) {
  std::string why;
  if (read_small_file(path, kMostListBytes, text, &why)) return true;
  *error = "cannot read " + path + ": " + why;
  if (why.rfind("larger", 0) == 0) {
    *error += "; a list of " + std::to_string(kMaxPagers) + " pagers is far smaller";
  }
  return false;
}

bool load_run_config(const std::string& path, RunDescription& run, Streams io) {
  Images img;
  if (!load_read_side(path, img, io)) return false;
  run.config = path;
  run.bytes = read_side_bytes(img);
  return true;
}

int read_numbers_list(const std::string& path, NumbersList& list, std::string* error) {
  std::string text;
  if (!read_numbers_text(path, &text, error)) return kTrouble;
  *error = parse_numbers_list(text, path, list);
  if (!error->empty()) return kRefused;
  if (static_cast<int64_t>(list.pagers.size()) > kMaxPagers) {
    *error = path + " line " + std::to_string(list.lines[kMaxPagers]) + ": more than " +
             std::to_string(kMaxPagers) + " pagers";
    return kRefused;
  }
  return kDone;
}

int make_plan(const RunDescription& run, Plan& plan, std::string* refused, Streams io) {
  plan.run = run;
  place_read_side(run.bytes, plan.img);
  const std::vector<std::string> found = check_findings(plan.img);
  if (!found.empty()) {
    io.err << "k55tool: " << run.config << " fails the check:\n";
    for (const std::string& f : found) io.err << "  " << f << "\n";
    *refused = run.config + " fails the check";
    return kRefused;
  }
  decode(plan.img, plan.rec);
  std::map<int, int64_t> configured;
  for (int a = 0; a < 4; ++a) {
    if (plan.rec.address[a].pnenable == 0) continue;
    configured[a] = std::stoll(std::string(plan.rec.address[a].pn, 7));
  }
  if (configured.empty()) {
    *refused = run.config + " has no active address to number";
    return kRefused;
  }
  if (run.listed()) plan.run.count = static_cast<int64_t>(run.list.size());
  if (!run.listed() && !run.first) plan.run.first = configured.begin()->second;
  if (!run.listed() && run.step == 0) plan.run.step = smallest_step(configured, run.count);
  *refused = number_pagers(configured, plan);
  if (refused->empty()) *refused = check_run(plan);
  return refused->empty() ? kDone : kRefused;
}

// A number of more than seven digits goes to the encoder as 9999999, which
// it refuses as out of range.
std::string encode_pager(const Plan& plan, int64_t k, Images& img) {
  const Numbers& numbers = plan.pagers[k];
  Record rec = plan.rec;
  for (const auto& [address, number] : numbers) {
    const bool typed = number >= 0 && number <= kLargestNumber;
    std::memcpy(rec.address[address].pn, pn_text(typed ? number : kLargestNumber).c_str(), 7);
  }
  img = plan.img;
  const uint8_t code = encode_record(rec, img);
  if (code == kEncoded) return {};
  const int address = refused_address(code);
  const auto given = numbers.find(address);  // an inactive address keeps its number
  const std::string shown =
      given != numbers.end() ? pn_text(given->second) : std::string(rec.address[address].pn, 7);
  return address_name(address, shown) + ":" + refusal_message(code);
}

}  // namespace k55
