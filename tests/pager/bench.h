// The virtual pager on virtual time, driven by the programme's own link.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "link/at24c01.h"
#include "link/clock.h"
#include "link/lines.h"
#include "link/link.h"
#include "link/pcf5001.h"
#include "pager/virtual_pager.h"

namespace k55::pager::test {

inline constexpr int kArrayOffset[4] = {0, 128, 166, 204};

// A memory with no two neighbouring bytes alike, and arrays of mixed cells.
inline Memory patterned() {
  Memory memory{};
  for (int i = 0; i < 128; ++i) memory[i] = static_cast<uint8_t>(i * 37 + 11);
  for (int i = 128; i < kConfigBytes; ++i) memory[i] = static_cast<uint8_t>((i * 7 / 3) % 2);
  return memory;
}

inline Image eeprom_of(const Memory& memory) {
  Image image{};
  std::copy(memory.begin(), memory.begin() + 128, image.begin());
  return image;
}

inline Cells array_of(const Memory& memory, int arrayno) {
  Cells cells{};
  std::copy_n(memory.begin() + kArrayOffset[arrayno], 38, cells.begin());
  return cells;
}

struct Bench {
  explicit Bench(const Memory& memory = patterned(), Faults faults = {})
      : pager(clock, memory, faults) {
    pager.on_store([this](const Memory& stored) {
      stores.push_back(stored);
      return true;
    });
  }
  std::vector<Step> steps() const { return pager.log().steps(); }

  VirtualClock clock;
  VirtualPager pager;
  Link link{pager, clock};
  std::vector<Memory> stores;
};

// The EEPROM's acknowledge of a device address byte: 1 when it pulled SDA low.
inline uint8_t address_acked(Link& link, uint8_t address) {
  e2start(link);
  wr_8bits(link, address);
  set_scl(link);
  const uint8_t acked = rd_sda(link) == 0 ? 1 : 0;
  clr_scl(link);
  return acked;
}

}  // namespace k55::pager::test
