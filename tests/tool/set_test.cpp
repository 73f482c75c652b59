// set: settings changed by their record names, with the editor's rules and
// the encoder's refusals.
#include <gtest/gtest.h>

#include "tool_support.h"

namespace k55::test {
namespace {

// Changes settings by name with the set command and checks the refusals, the reported changes and
// the bytes of the file it writes. The fixture puts a shipped image in the scratch folder, and its
// helper turns it into out.bin with the given assignments. Status 1 means a value or input was
// refused, 2 that the usage or a path was wrong. Tests that expect no output file rely on no
// earlier call in them having succeeded, so refusals come before accepted values.
constexpr const char* kRange =
    ": Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)";
constexpr const char* kSame = ": Same address error!  Please re-enter the address.";
constexpr const char* kFrames =
    ": Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!";

class SetTest : public ToolTest {
 protected:
  void SetUp() override {
    // The base must set up first, since the next line already writes a file with its helper. Tests
    // that need another input replace the stored path afterwards.
    ToolTest::SetUp();
    in_ = write("in.bin", shipped());
  }
  Output set(std::vector<std::string> assignments) {
    std::vector<std::string> args = {"set", in_, path("out.bin")};
    args.insert(args.end(), assignments.begin(), assignments.end());
    return run(args);
  }
  std::string in_;
};

TEST_F(SetTest, TheEncodersRefusalsNameTheAddress) {
  struct Case {
    const char* assignment;
    std::string message;  // code of conv_databufout in the comment
  };
  // The first four numbers lie just outside the ranges: 0000007 below the lowest, 2007664 at the
  // start of one gap, 2045063 at the end of the other, 2097144 above the highest. The next three
  // repeat a shipped number, and the message names the earlier address of the two. The last two
  // break a pair's frame, the remainder by 8: 2004009 has frame 1 while 2004000 has frame 0.
  const Case cases[] = {
      {"address[1].pn=0000007", std::string("Address 1 (PN 0000007)") + kRange},   // 0
      {"address[2].pn=2007664", std::string("Address 2 (PN 2007664)") + kRange},   // 1
      {"address[3].pn=2045063", std::string("Address 3 (PN 2045063)") + kRange},   // 2
      {"address[4].pn=2097144", std::string("Address 4 (PN 2097144)") + kRange},   // 3
      {"address[3].pn=2004000", std::string("Address 1 (PN 2004000)") + kSame},    // 4
      {"address[4].pn=2004008", std::string("Address 2 (PN 2004008)") + kSame},    // 5
      {"address[4].pn=2004016", std::string("Address 3 (PN 2004016)") + kSame},    // 6
      {"address[2].pn=2004009", std::string("Address 1 (PN 2004000)") + kFrames},  // 7
      {"address[4].pn=2004025", std::string("Address 3 (PN 2004016)") + kFrames},  // 8
  };
  for (const Case& c : cases) {
    const Output o = set({c.assignment});
    EXPECT_EQ(o.status, 1) << c.assignment;
    EXPECT_EQ(o.err, "k55tool: refused, " + c.message + "\n") << c.assignment;
    EXPECT_FALSE(exists("out.bin")) << c.assignment;
  }
  // An inactive address is no duplicate, and takes its pair's frame.
  EXPECT_EQ(set({"address[4].pnenable=INACTIVE", "address[4].pn=2004008"}).status, 0);
  EXPECT_EQ(set({"address[2].pnenable=0", "address[2].pn=2004009"}).status, 0);
}

TEST_F(SetTest, ValuesKeepTheEditorsLimits) {
  // Many entries sit one step past a limit that the accepted list below reaches: 256 against 255,
  // 7 and 64 against 8 and 63, length 90 against 89. A tone needs exactly four hex digits, so
  // three, five and the letters GG are refused.
  const char* refused[] = {
      "lcdholdtime=256",
      "lcdcontbase=07",
      "lcdcontbase=64",
      "msgtonea=FFF",
      "msgtonea=FFFFF",
      "msgtonea=GG00",
      "address[1].pn=12a4567",
      "address[1].pn=12345678",
      "baudrate=9600",
      "urgcalltype=5",
      "channelfreq=152,250",
      "channelfreq=123456789",
      "pubbox[0].length=1x",
      "pubbox[0].active=maybe",
      // folder rules
      "pubbox[0].length=00",
      "pubbox[0].length=90",
  };
  for (const char* a : refused) {
    const Output o = set({a});
    EXPECT_EQ(o.status, 1) << a;
    EXPECT_NE(o.err.find("refused"), std::string::npos) << a << o.err;
    EXPECT_FALSE(exists("out.bin")) << a;
  }
  // Active folders must form one run from the first. Folder 2 is switched off here, so asking for
  // folder 4 to be active contradicts it.
  const Output order = set({"pubbox[2].active=INACTIVE", "pubbox[4].active=ACTIVE"});
  EXPECT_EQ(order.status, 1);
  EXPECT_EQ(order.err,
            "k55tool: refused: Pub. folder data is input incorrectly! (folder 4 is active after "
            "an inactive one)\n");
  // Names of choices are taken without regard to case or to blanks around them, as " disable " and
  // "ct dependent" show.
  const char* accepted[] = {"lcdholdtime=255",       "lcdholdtime=0",
                            "lcdcontbase=8",         "lcdcontbase=63",
                            "pubbox[0].length=89",   "urgcalltype= disable ",
                            "numchar=0-9,ABCDE`SP'", "repeatcall=ct dependent"};
  for (const char* a : accepted) EXPECT_EQ(set({a}).status, 0) << a << set({a}).err;
}

TEST_F(SetTest, WritesTheEncodedConfiguration) {
  // Switching off folder 1 switches off those after it, which is why folder 11 is among the
  // changes told below. The receive time is not named here either, yet it moves along.
  const Output o =
      set({"urgcalltype=C", "baudrate=512", "lcdholdtime=10", "msgtonea=abcd", "channelfreq=152.25",
           "pubbox[1].active=inactive", "address[2].pn=2004032", "address[3].disptypeb=TONE"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Each change told by the screen's label and the name, what moved along too.
  for (const char* told : {
           "k55tool: changed Address 2 PN (address[2].pn): 2004008 -> 2004032\n",
           "k55tool: changed Address 3 Disp. type B (address[3].disptypeb): CHINESE -> TONE\n",
           "k55tool: changed Pub. folder 11 Active (pubbox[11].active): ACTIVE -> INACTIVE\n",
           "k55tool: changed Receive time (recestime): 3 -> 2\n",
       })
    EXPECT_NE(o.err.find(told), std::string::npos) << told << o.err;
  const Bytes out = read("out.bin");
  // The checks below index up to the last array, so a file of another length must stop the test
  // here.
  ASSERT_EQ(out.size(), 242u);
  // 0x6E is 0 110 11 10 in bits: decode method 0, urgent call on with type 2 (C, counted from A =
  // 0), display time 3 and alert time 2.
  EXPECT_EQ(out[28], 0x6E);  // chidecode 0, urgent C, msgdisptime 3, alerttime 2
  EXPECT_EQ(out[29], 0x0A);
  EXPECT_EQ(out[14], 0xAB);
  EXPECT_EQ(out[15], 0xCD);
  EXPECT_EQ(out[37], 0xAE);  // A, B = TONE, C, D CHINESE
  // The frequency is packed two characters to a byte: "15", then "2" with 0xE for the point, then
  // "25", and 0xCC fills the two places that 152.25 leaves unused.
  EXPECT_EQ((Bytes{out.begin() + 120, out.begin() + 124}), (Bytes{0x15, 0x2E, 0x25, 0xCC}));
  EXPECT_EQ(out[40], 0);
  EXPECT_EQ(out[41], 0);
  // Folder entries are two bytes wide from byte 40. A first byte of 0xFF marks an inactive folder,
  // here all from 1 to 11.
  for (int k = 1; k < 12; ++k) EXPECT_EQ(out[40 + 2 * k], 0xFF) << k;
  EXPECT_EQ(out[kArray3 + 7], 0);
  EXPECT_EQ(out[kArray3 + 9], 1);
  EXPECT_EQ(out[kArray3 + 10], 0);
  // The cells hold the number without its frame: 2004032 / 8 = 250504 in 18 bits, the highest
  // first, from cell 20 of array 1.
  const uint32_t field = 2004032 / 8;
  for (int i = 0; i < 18; ++i) EXPECT_EQ(out[kArray1 + 20 + i], (field >> (17 - i)) & 1) << i;
  Bytes sealed = out;
  // Sealing a copy computes the checksum afresh; a file that was saved correctly already has the
  // same byte 127.
  seal(sealed);
  EXPECT_EQ(out[127], sealed[127]);
  EXPECT_EQ(run({"check", path("out.bin")}).status, 0);
}

TEST_F(SetTest, ANumberTheEncoderChangesIsReported) {
  const std::string in = write("in.bin", shipped());
  // Address 1 has frame 0, and the inactive address 2 takes the frame of its pair. 2005009 is 8 *
  // 250626 + 1, so dropping the 1 saves it as 2005008, and the operator must be told.
  const Output changed =
      run({"set", in, path("out.bin"), "address[2].pnenable=INACTIVE", "address[2].pn=2005009"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(changed.err.find("k55tool: address[2].pn 2005009 is saved as 2005008"),
            std::string::npos)
      << changed.err;
  const Output kept =
      run({"set", in, path("out.bin"), "address[2].pnenable=INACTIVE", "address[2].pn=2005008"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.err.find("is saved as"), std::string::npos) << kept.err;
}

TEST_F(SetTest, CarriesTheInputsUninterpretedBytes) {
  Bytes in = shipped();
  in[26] = 0x5A;
  in[31] = 0x77;
  in[115] = 0x99;
  in[30] |= 0xA0;
  in[34] |= 0x90;
  in[39] |= 0xE4;
  in[kArray3 + 30] = 1;
  // Needed so that the marks are not taken for damage: an input with a wrong checksum would be
  // refused without force, and no output would be written to compare.
  seal(in);
  in_ = write("in.bin", in);
  ASSERT_EQ(set({"baudrate=512"}).status, 0);
  const Bytes out = read("out.bin");
  EXPECT_EQ(out[26], 0x5A);
  EXPECT_EQ(out[31], 0x77);
  EXPECT_EQ(out[115], 0x99);
  EXPECT_EQ(out[30] & 0xF0, 0xA0);
  EXPECT_EQ(out[34] & 0x90, 0x90);
  EXPECT_EQ(out[39] & 0xE4, 0x60);  // bits 2 and 7 are written as 0
  EXPECT_EQ(out[kArray3 + 30], 1);
}

TEST_F(SetTest, ADamagedInputNeedsForceAndIsCorrectedFirst) {
  Bytes in = shipped();
  // Above the highest contrast of 63. The copy is not sealed again, so the checksum is wrong as
  // well.
  in[33] = 70;
  in_ = write("in.bin", in);
  const Output refused = set({"baudrate=512"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("byte 33 (LCD contrast base) 70 -> 43"), std::string::npos);
  EXPECT_FALSE(exists("out.bin"));
  const Output forced = run({"set", "--force", in_, path("out.bin"), "baudrate=512"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read("out.bin")[33], 43);
  // The corrected contrast and the new setting are both covered by a fresh checksum, or this check
  // would fail.
  EXPECT_EQ(run({"check", path("out.bin")}).status, 0);
}

TEST_F(SetTest, BadUsageAndUnreadableInput) {
  // These fail with status 2 because the assignment itself is not usable: no equals sign, no name,
  // an unknown name, an index out of range, or an item such as the model number that is shown but
  // cannot be set.
  const char* bad[] = {"baudrate",
                       "=512",
                       "bogus=1",
                       "modelnum=123456",
                       "chihead=2B",
                       "address[0].pn=2004000",  // the names count as the screen
                       "address[5].pn=2004000",
                       "pubbox[12].length=01"};
  for (const char* a : bad) {
    EXPECT_EQ(set({a}).status, 2) << a;
    EXPECT_FALSE(exists("out.bin")) << a;
  }
  EXPECT_EQ(run({"set", path("none.bin"), path("out.bin"), "baudrate=512"}).status, 2);
  EXPECT_EQ(set({"baudrate=512"}).status, 0);
  EXPECT_EQ(run({"set", in_, path("no/such/dir/out.bin"), "baudrate=512"}).status, 2);
}

}  // namespace
}  // namespace k55::test
