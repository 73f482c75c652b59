#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "link/ftdi_wiring.h"
#include "standin/ft232h_model.h"
#include "standin/wires.h"

namespace k55::standin {
namespace {

GpioWiring default_wiring() {
  std::string error;
  return *ftdi_wiring_from(nullptr, &error);
}

// The far end of the cable, noting the device's time of each change.
struct TimedWires : Wires {
  explicit TimedWires(const DeviceTime& t) : time(t) {}
  const DeviceTime& time;
  std::vector<uint64_t> at;
  void drive(int pin, bool level) override {
    Wires::drive(pin, level);
    at.push_back(time.now_ns());
  }
};

struct Engine {
  Engine() : engine(wires, time, default_wiring()) {
    engine.enable(true);
    wires.changes.clear();
    wires.at.clear();
  }
  void run(std::vector<uint8_t> bytes) { engine.run(bytes.data(), bytes.size()); }
  std::vector<uint8_t> answers() {
    std::vector<uint8_t> out;
    for (const ReplyByte& r : engine.replies()) out.push_back(r.value);
    engine.purge_replies();
    return out;
  }
  DeviceTime time;
  TimedWires wires{time};
  MpsseEngine engine;
};

// The default wiring: reset on AD1 (pin 2), scl AD2 (pin 3), ..., p09 AC0
// (pin 9), p16 AC1 (pin 16), sda_in AC2 (pin 10), power AC3 (pin 12).
TEST(MpsseEngine, SetsThePinsOfEachByteAndReadsTheInputsBack) {
  Engine e;
  e.run({0x80, 0x00, 0xFF, 0x82, 0x02, 0x03});
  const std::vector<std::pair<int, bool>> changes = {{2, false}, {3, false}, {4, false}, {6, false},
                                                     {7, false}, {9, false}, {16, true}};
  EXPECT_EQ(e.wires.changes, changes);
  e.wires.inputs[10] = false;  // sda_in low
  e.wires.inputs[12] = true;   // power
  e.wires.open.insert(11);     // read_data: nothing drives it, the pull-up holds it
  e.run({0x83, 0x81});
  // AC0 and AC1 as driven, AC2 low, AC3 and AC4 high, the unwired AC5-AC7
  // high at their pull-ups; the low byte as driven.
  EXPECT_EQ(e.answers(), (std::vector<uint8_t>{0xFA, 0x00}));
}

TEST(MpsseEngine, TimesWaitsByTheClockOnlyCommandsAtTheDivisor) {
  Engine e;
  // 60 MHz undivided, divisor 0: 30 MHz, 2 ticks a clock.
  e.run({0x8A, 0x86, 0x00, 0x00, 0x80, 0x00, 0xFF});
  const uint64_t t0 = e.time.ticks();
  e.run({0x8F, 0xFF, 0x01, 0x8E, 0x04, 0x80, 0x02, 0xFF});
  // 512 * 8 + 5 clocks, then the 3-byte set and the command bytes' own time.
  EXPECT_EQ(e.time.ticks() - t0, (512u * 8 + 5) * 2 + 8 * MpsseEngine::kByteTicks);
  ASSERT_FALSE(e.wires.at.empty());
  EXPECT_EQ(e.wires.at.back(), e.time.now_ns());
  // The divisor 5 and divide-by-5: 12 MHz / 12, 60 ticks a clock.
  e.run({0x8B, 0x86, 0x05, 0x00});
  EXPECT_EQ(e.engine.bit_ticks(), 60u);
}

TEST(MpsseEngine, ACommandSplitAcrossTransfersRunsWhenWholeAndABadOneIsAnswered) {
  Engine e;
  e.run({0x80, 0x00});
  EXPECT_TRUE(e.wires.changes.empty());
  e.run({0xFF});
  EXPECT_FALSE(e.wires.changes.empty());
  e.run({0xAA, 0x87});
  EXPECT_EQ(e.answers(), (std::vector<uint8_t>{0xFA, 0xAA}));
}

TEST(MpsseEngine, PulledOutItLetsGoOfThePinsAndRunsNothingMore) {
  Engine e;
  e.engine.stop_after(2);
  e.run({0x80, 0x00, 0xFF, 0x81, 0x87});
  EXPECT_TRUE(e.engine.stopped());
  EXPECT_TRUE(e.answers().empty());
  // Every driven wire at the cable's pull, its rest level: reset high, clock low.
  EXPECT_TRUE(e.engine.driven(2));
  EXPECT_FALSE(e.engine.driven(5));
}

struct Chip {
  Chip() : chip(wires, time, default_wiring(), "K55FT009", 125'000) {}
  int control(uint8_t type, uint8_t request, uint16_t value, std::vector<uint8_t>* in,
              uint16_t length = 64) {
    return chip.control({type, request, value, 1, length}, {}, in);
  }
  void out(std::vector<uint8_t> bytes, uint64_t now) {
    chip.bulk_out(bytes.data(), bytes.size(), now);
  }
  DeviceTime time;
  Wires wires;
  Ft232hModel chip;
};

TEST(Ft232hModel, AnswersTheVendorRequestsAndTheStrings) {
  Chip c;
  std::vector<uint8_t> in;
  EXPECT_EQ(c.control(0x40, 0x09, 2, &in), 0);  // latency timer 2 ms
  EXPECT_EQ(c.control(0xC0, 0x0A, 0, &in), 0);
  EXPECT_EQ(in, std::vector<uint8_t>{2});
  EXPECT_EQ(c.control(0xC0, 0x05, 0, &in), 0);
  EXPECT_EQ(in, (std::vector<uint8_t>{0x32, 0x60}));
  EXPECT_EQ(c.control(0x40, 0x0B, 0x0200, &in), 0);  // MPSSE
  EXPECT_TRUE(c.chip.engine().enabled());
  EXPECT_EQ(c.control(0x40, 0x0B, 0x0000, &in), 0);
  EXPECT_FALSE(c.chip.engine().enabled());
  EXPECT_EQ(c.control(0x40, 0x42, 0, &in), -EPIPE);
  EXPECT_EQ(c.control(0x80, 0x06, 0x0303, &in), 0);
  const std::vector<uint8_t> serial = {18, 3,   'K', 0,   '5', 0,   '5', 0,   'F',
                                       0,  'T', 0,   '0', 0,   '0', 0,   '9', 0};
  EXPECT_EQ(in, serial);
  EXPECT_EQ(c.control(0x80, 0x06, 0x0100, &in, 8), 0);  // the first 8 bytes of the device's
  EXPECT_EQ(in.size(), 8u);
}

TEST(Ft232hModel, AnINTransferComesAfterTheLatencyWithStatusBytesAtEachPacket) {
  Chip c;
  std::vector<uint8_t> in;
  c.control(0x40, 0x0B, 0x0200, &in);
  std::vector<uint8_t> reads(600, 0x81);
  reads.push_back(0x87);
  c.out(reads, 1'000'000);
  EXPECT_FALSE(c.chip.bulk_in(4096, 1'000'000, 1'100'000));  // within the 125 us
  const auto answer = c.chip.bulk_in(4096, 1'000'000, 1'200'000);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 600u + 2 * 2);
  EXPECT_EQ((*answer)[0], 0x32);
  EXPECT_EQ((*answer)[1], 0x60);
  EXPECT_EQ((*answer)[512], 0x32);
  EXPECT_EQ((*answer)[513], 0x60);
  // Nothing to send: the status bytes alone once the latency timer (16 ms) runs out.
  EXPECT_FALSE(c.chip.bulk_in(4096, 2'000'000, 17'000'000));
  EXPECT_EQ(c.chip.bulk_in(4096, 2'000'000, 18'000'000), (std::vector<uint8_t>{0x32, 0x60}));
}

TEST(Ft232hModel, AnAnswerWaitsForTheCommandsTheChipTimesBeforeIt) {
  Chip c;
  std::vector<uint8_t> in;
  c.control(0x40, 0x0B, 0x0200, &in);
  // A 10 ms wait at 30 MHz, then a read.
  c.out({0x8A, 0x86, 0x00, 0x00, 0x8F, 0x4F, 0x92, 0x81, 0x87}, 0);
  EXPECT_FALSE(c.chip.bulk_in(4096, 0, 9'000'000));
  EXPECT_TRUE(c.chip.bulk_in(4096, 0, 10'000'000));
}

}  // namespace
}  // namespace k55::standin
