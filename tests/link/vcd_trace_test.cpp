#include "link/vcd_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "link/at24c01.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "pager/virtual_pager.h"
#include "wire.h"

namespace k55 {
namespace {

std::string temp_path(const char* name) {
  return ::testing::TempDir() + name + std::to_string(getpid()) + ".vcd";
}

// A VCD file read back the way an analyzer reads it: wires from the header,
// then every value with the time it holds from.
struct Vcd {
  std::string timescale;
  std::vector<std::string> scopes;
  std::map<std::string, std::string> wires;  // id -> name
  std::map<std::string, bool> initial;       // name -> level in $dumpvars
  std::map<std::string, bool> final_levels;  // name -> last level
  std::vector<uint64_t> times;
  std::map<std::string, int> changes;  // name -> changes after time 0
  bool malformed = false;
};

Vcd parse(const std::string& path) {
  Vcd vcd;
  std::ifstream in(path);
  std::string line;
  bool definitions = true, dumpvars = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (definitions) {
      if (first == "$timescale") {
        std::string rest;
        std::getline(words, rest);
        vcd.timescale = rest;
      } else if (first == "$scope") {
        vcd.scopes.push_back(line);
      } else if (first == "$var") {
        std::string type, width, id, name, end;
        words >> type >> width >> id >> name >> end;
        if (type != "wire" || width != "1" || end != "$end") vcd.malformed = true;
        vcd.wires[id] = name;
      } else if (first == "$enddefinitions") {
        definitions = false;
      }
      continue;
    }
    if (first == "$dumpvars") {
      dumpvars = true;
    } else if (first == "$end") {
      dumpvars = false;
    } else if (first[0] == '#') {
      vcd.times.push_back(std::stoull(first.substr(1)));
    } else if ((first[0] == '0' || first[0] == '1') && vcd.wires.count(first.substr(1))) {
      const std::string& name = vcd.wires[first.substr(1)];
      const bool level = first[0] == '1';
      if (dumpvars) {
        vcd.initial[name] = level;
      } else {
        ++vcd.changes[name];
      }
      vcd.final_levels[name] = level;
    } else {
      vcd.malformed = true;
    }
  }
  return vcd;
}

const char* const kWireNames[] = {"reset",      "scl", "sda", "clock", "data_enable", "write_data",
                                  "mhz_enable", "p09", "p16", "power", "read_data"};

// A whole write and read of the virtual pager, traced: a header analyzers
// take, a value for every wire at time 0, times that only go forward, and
// the lines at rest where the transfer left them.
TEST(VcdTrace, TracesAWholeTransferOfTheVirtualPager) {
  const std::string path = temp_path("pager");
  {
    VirtualClock clock;
    pager::VirtualPager pager(clock, pager::as_shipped());
    std::string error;
    auto trace = VcdTrace::open(path, levels_of(pager), &error);
    ASSERT_TRUE(trace) << error;
    pager.set_observer(trace.get());
    Link link{pager, clock};
    Images img{};
    reset_5001(link);
    ini_pin(link);
    wr_page(link, img.databufout, 0);
    wr_array(link, img, 1);
    rd_page(link, img.databufin, 0);
    rd_array(link, img, 1);
    release_pin(link);
    pager.set_observer(nullptr);
  }
  const Vcd vcd = parse(path);
  EXPECT_FALSE(vcd.malformed);
  EXPECT_EQ(vcd.timescale, " 1 ns $end");
  EXPECT_EQ(vcd.scopes, std::vector<std::string>{"$scope module pager $end"});
  ASSERT_EQ(vcd.wires.size(), 11u);
  for (const char* name : kWireNames) {
    EXPECT_EQ(vcd.initial.count(name), 1u) << name;
  }
  ASSERT_FALSE(vcd.times.empty());
  EXPECT_EQ(vcd.times.front(), 0u);
  for (size_t i = 1; i < vcd.times.size(); ++i) ASSERT_GT(vcd.times[i], vcd.times[i - 1]);
  // The sequence above runs more than 1.5 s.
  EXPECT_GT(vcd.times.back(), 1'500'000'000u);
  for (const char* name :
       {"reset", "scl", "sda", "clock", "data_enable", "write_data", "mhz_enable", "p09", "p16"}) {
    EXPECT_GT(vcd.changes.count(name), 0u) << name;
  }
  const std::map<std::string, bool> rest = {
      {"reset", true},       {"scl", true},        {"sda", true},         {"clock", false},
      {"data_enable", true}, {"write_data", true}, {"mhz_enable", false}, {"p09", true},
      {"p16", false},        {"power", true}};
  for (const auto& [name, level] : rest) EXPECT_EQ(vcd.final_levels.at(name), level) << name;
  std::remove(path.c_str());
}

// Late reports are written at the last time; changes at one time share one
// time line; a report of the level a wire already has is no change.
TEST(VcdTrace, TimesNeverGoBackwards) {
  const std::string path = temp_path("order");
  {
    std::string error;
    auto trace = VcdTrace::open(path, LineLevels{}, &error);
    ASSERT_TRUE(trace) << error;
    trace->line_changed(Line::scl, true, 100);
    trace->line_changed(Line::sda, true, 100);
    trace->line_changed(Line::scl, false, 50);
    trace->line_changed(Line::scl, false, 300);
    trace->line_changed(Line::clock, true, 200);
  }
  const Vcd vcd = parse(path);
  EXPECT_FALSE(vcd.malformed);
  EXPECT_EQ(vcd.times, (std::vector<uint64_t>{0, 100, 200}));
  EXPECT_EQ(vcd.changes.at("scl"), 2);
  EXPECT_EQ(vcd.changes.at("sda"), 1);
  EXPECT_EQ(vcd.final_levels.at("clock"), true);
  std::remove(path.c_str());
}

// SIGTERM and SIGHUP end the programme without closing the trace: what is on
// disk by then must be whole lines up to the last change.
TEST(VcdTrace, FileIsWholeUpToTheLastChangeWhileStillOpen) {
  const std::string path = temp_path("open");
  std::string error;
  auto trace = VcdTrace::open(path, LineLevels{}, &error);
  ASSERT_TRUE(trace) << error;
  trace->line_changed(Line::scl, true, 100);
  trace->line_changed(Line::p16, true, 2'000'000'000);
  const Vcd vcd = parse(path);
  EXPECT_FALSE(vcd.malformed);
  EXPECT_EQ(vcd.times, (std::vector<uint64_t>{0, 100, 2'000'000'000}));
  EXPECT_EQ(vcd.final_levels.at("p16"), true);
  std::ifstream in(path, std::ios::ate);
  in.seekg(-1, std::ios::end);
  EXPECT_EQ(in.get(), '\n');
  std::remove(path.c_str());
}

TEST(VcdTrace, UnwritableFileIsAnError) {
  std::string error;
  EXPECT_FALSE(VcdTrace::open("/nonexistent-dir/x.vcd", LineLevels{}, &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.vcd"), std::string::npos);
}

struct Recorder : LineObserver {
  void line_changed(Line line, bool level, uint64_t t_ns) override {
    seen.push_back(std::string(line_def(line).name) + "=" + (level ? "1" : "0") + "@" +
                   std::to_string(t_ns));
  }
  std::vector<std::string> seen;
};

// On a real cable the driven lines show as they are set and the inputs as
// they are read: sda as set, then at the bus level once read back. Lines
// set together and a flush go on to the cable itself.
TEST(VcdTrace, TraceCableReportsLinesAsSetAndAsRead) {
  test::Wire w;
  w.start_high({Line::reset, Line::scl, Line::sda, Line::data_enable, Line::write_data, Line::p09});
  bool powered = true, pin11 = true, held_low = false;
  w.input = [&](Line line) {
    if (line == Line::sda) return w.level(Line::sda) && !held_low;
    return line == Line::power ? powered : pin11;
  };
  Recorder rec;
  TraceCable traced(w.link.cable, w.link.clock, rec);
  EXPECT_EQ(w.take(), "sda? power? read_data?");
  Link link{traced, w.link.clock};
  clr_sda(link);
  set_clock(link);
  powered = false;
  pin11 = false;
  power_detect(link);
  read_data(link);
  held_low = true;  // the EEPROM acknowledges
  rd_sda(link);
  set_p16(link);
  const LineLevel both[] = {{Line::p09, false}, {Line::clock, false}};
  traced.set_lines(both);
  traced.flush();
  const std::string t1 = std::to_string(counts_to_ns(49));
  const std::string t2 = std::to_string(counts_to_ns(98));
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"sda=0@0", "clock=1@" + t1, "power=0@" + t1,
                                                "data_enable=0@" + t1, "read_data=0@" + t1,
                                                "sda=1@" + t1, "sda=0@" + t2, "p16=1@" + t2,
                                                "p09=0@" + t2, "clock=0@" + t2}));
  EXPECT_EQ(w.take(),
            "sda=0 wait 49 clock=1 power? data_enable=0 read_data? sda=1 wait 49 sda? p16=1 p09=0 "
            "clock=0 flush");
}

}  // namespace
}  // namespace k55
