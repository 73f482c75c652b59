// The FT232H cable's wiring, which board a K55EEDI_PORT value picks, and
// what opening the board says when it cannot.
#include "link/ftdi_cable.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <string>
#include <vector>

#include "link/ftdi_wiring.h"

namespace k55 {
namespace {

// Pins are kept as numbers: AD0 to AD7 are 0 to 7 and AC0 to AC7 are 8 to 15, so p09 on 8 is on
// AC0 and pin 15 is called AC7.
TEST(FtdiWiring, DefaultKeepsTheClockPinFreeAndNamesPinsAsTheChipDoes) {
  std::string error;
  const auto wiring = ftdi_wiring_from(nullptr, &error);
  ASSERT_TRUE(wiring) << error;
  for (int w = 0; w < kWireCount; ++w) EXPECT_NE(wiring->lines[w], kFtdiClockPin) << kWires[w].name;
  EXPECT_EQ(wiring->lines[static_cast<int>(Wire::reset)], 1u);
  EXPECT_EQ(wiring->lines[static_cast<int>(Wire::p09)], 8u);
  EXPECT_EQ(ftdi_pin_name(1), "AD1");
  EXPECT_EQ(ftdi_pin_name(15), "AC7");
  // A setting may follow the wires in the same comma-separated text, so the default with one entry
  // added is still a whole wiring.
  const auto open_drain =
      ftdi_wiring_from((std::string(kDefaultFtdiWiring) + ",sda_drive=open-drain").c_str(), &error);
  ASSERT_TRUE(open_drain) << error;
  EXPECT_EQ(open_drain->sda_drive, Drive::open_drain);
}

TEST(FtdiWiring, RefusesWhatTheChipCannotCarry) {
  // Each case but the power_bias one swaps the first entry of the default: d.substr(d.find(','))
  // keeps everything from the first comma on. This needs reset to stay the first wire in
  // kDefaultFtdiWiring, or reset would appear twice and another wire not at all.
  const std::string d = kDefaultFtdiWiring;
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {"reset=AD0" + d.substr(d.find(',')), "reset=AD0: AD0 is the chip's clock output"},
      {"reset=AD8" + d.substr(d.find(',')),
       "reset=AD8: not a pin of the FT232H (AD0 to AD7, AC0 to AC7)"},
      {"reset=17" + d.substr(d.find(',')), "not a pin of the FT232H"},
      {"reset=AC0" + d.substr(d.find(',')), "AC0 is given to both reset and p09"},
      {d + ",power_bias=pull-up", "power_bias: the FT232H has no pulls to set"},
      {"reset:AD1" + d.substr(d.find(',')), "\"reset:AD1\" is not WIRE=PIN"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ftdi_wiring_from(c.text.c_str(), &error)) << c.text;
    // rfind from position 0 can match only at the very start, so this checks the prefix that names
    // the variable to mend. The reason itself is looked for anywhere after it.
    EXPECT_EQ(error.rfind("K55EEDI_FTDI: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Each board has its serial, bus number, USB path and device number. The two numbers make the
// device node and the path is what messages show.
const std::vector<FtdiBoard> kTwo = {{"FT01", 1, "1-2", 5}, {"FT02", 3, "3-1.4", 9}};

TEST(FtdiBoards, ThePortValuePicksOneBoardOrSaysWhatItFound) {
  std::string error;
  EXPECT_TRUE(names_ftdi("ftdi"));
  EXPECT_TRUE(names_ftdi("ftdi:FT02"));
  // The name must end there or go on with a colon; merely beginning with ftdi is not enough.
  EXPECT_FALSE(names_ftdi("ftdix"));
  EXPECT_FALSE(names_ftdi("/dev/ftdi"));
  const std::vector<FtdiBoard> one = {kTwo[1]};
  // The addresses are compared, not the contents: the result points into the caller's vector, so
  // that vector must outlive it and stay unchanged while it is used.
  EXPECT_EQ(choose_ftdi_board(one, "ftdi", &error), &one[0]);
  EXPECT_EQ(choose_ftdi_board(kTwo, "ftdi:FT02", &error), &kTwo[1]);
  struct Case {
    std::vector<FtdiBoard> found;
    const char* port;
    const char* says;
  } cases[] = {
      {{}, "ftdi", "no FT232H on the USB (vendor 0403, product 6014)"},
      {kTwo, "ftdi",
       "2 FT232H boards on the USB: FT232H FT01 on USB 1-2; FT232H FT02 on USB 3-1.4; choose one "
       "with K55EEDI_PORT=ftdi:SERIAL"},
      {kTwo, "ftdi:FT03",
       "no FT232H with the serial FT03 (found: FT232H FT01 on USB 1-2; FT232H FT02 on USB 3-1.4)"},
      {kTwo, "ftdi:", "ftdi:: give the board's serial after \"ftdi:\", or use ftdi alone"},
      {{kTwo[0], kTwo[0]}, "ftdi:FT01", "two FT232H boards have the serial FT01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_ftdi_board(c.found, c.port, &error), nullptr) << c.port;
    // The error string is shared by all the cases, so each refusal has to replace the text of the
    // one before. Only the beginning is compared, which leaves room for further advice after it.
    EXPECT_EQ(error.substr(0, std::string(c.says).size()), c.says);
  }
}

TEST(FtdiBoards, ANodeThatMayNotBeOpenedNamesTheRule) {
  const FtdiBoard& b = kTwo[1];
  // Bus 3 and device 9 are each padded to three digits, as the kernel names the nodes.
  EXPECT_EQ(b.node(), "/dev/bus/usb/003/009");
  EXPECT_EQ(ftdi_open_message(b, LIBUSB_ERROR_ACCESS),
            "FT232H FT02 on USB 3-1.4 (/dev/bus/usb/003/009): permission denied: the udev rule "
            "60-k55eedi-ftdi.rules gives the seated user the board; install it (make install, or "
            "the k55eedi package) and plug the board in again");
  EXPECT_NE(ftdi_open_message(b, LIBUSB_ERROR_BUSY).find("another programme holds the board"),
            std::string::npos);
}

}  // namespace
}  // namespace k55
