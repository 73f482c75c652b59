/*
 * Writes a history of a million generated lines into a temporary directory, has run_tool look one
 * number up in it in a forked child, and prints the time taken and the child's peak memory.
 * line_of makes a line from its index alone, so the count of matches is known beforehand; the
 * child checks it and hands the verdict back as its exit status.
 */
#include "history_bench.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/history.h"
#include "files/json_text.h"
#include "tool/tool.h"

namespace k55 {

namespace {

constexpr int kHistoryLines = 1000000;
constexpr int kPagersApart = 50000;  // pager numbers before they repeat

std::string line_of(int i) {
  HistoryLine line{.programme = "k55tool",
                   .command = "batch",
                   .link = "virtual pager, memory /var/tmp/box/0001.bin",
                   .outcome = "verified",
                   .backup = "/home/op/.local/state/k55eedi/backups/20261226-055753-2004000.bin",
                   .journal = "/home/op/.local/state/k55eedi/runs/20261226-055700.jsonl",
                   .pager = i % 40};
  line.time = "2026-12-26T05:57:53Z";
  // A pager takes four numbers 8 apart, so the next one starts 32 higher and no two of the 50000
  // share a number. The 2005000 looked up below is the second number of pager 31: 2004000 + 31 *
  // 32 + 8.
  const int first = 2004000 + (i % kPagersApart) * 32;
  for (int a = 0; a < 4; ++a) {
    char pn[8];
    std::snprintf(pn, sizeof pn, "%07d", first + 8 * a);
    line.numbers.push_back({a, pn});
  }
  return json_text(history_json(line)) + "\n";
}

}  // namespace

bool bench_history() {
  std::string dir = (std::filesystem::temp_directory_path() / "k55bench.XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return false;
  const std::string state = dir + "/k55eedi";
  std::filesystem::create_directory(state);
  {
    // The stream's scope ends before file_size, so that its buffer is written out and the child
    // reads the whole file.
    std::ofstream out(state + "/history.jsonl", std::ios::binary);
    for (int i = 0; i < kHistoryLines; ++i) out << line_of(i);
  }
  const auto bytes = std::filesystem::file_size(state + "/history.jsonl");
  // In a child of its own, so that its peak memory is its own.
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child == 0) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const int status = run_tool(
        {"history", "--pn", "2005000"}, {out, err, in}, [&dir](const char* name) -> const char* {
          return std::string(name) == "XDG_STATE_HOME" ? dir.c_str() : nullptr;
        });
    const std::string listed = out.str();
    const long lines = static_cast<long>(std::count(listed.begin(), listed.end(), '\n'));
    // 1000000 / 50000 = 20 lines are due. _exit leaves without flushing the child's copy of the
    // parent's stdio buffers, which would print their contents twice.
    _exit(status == 0 && lines == kHistoryLines / kPagersApart ? 0 : 1);
  }
  int status = 0;
  rusage used{};
  wait4(child, &status, 0, &used);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  std::filesystem::remove_all(dir);
  const bool found = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("history --pn  %d lines (%.0f MB): %.2f s, peak memory %.1f MB, %s\n", kHistoryLines,
              static_cast<double>(bytes) / 1e6, seconds, used.ru_maxrss / 1024.0,
              found ? "every transfer of the number listed" : "FAILED");
  return found;
}

}  // namespace k55
