// show, check and diff of configuration files, and the JSON they are told in.
#include <gtest/gtest.h>

#include <sstream>

#include "json_parse.h"
#include "tool_support.h"

namespace k55::test {
namespace {

// Checks how show, check and diff describe configuration images. The tests change chosen bytes of
// a shipped image, write it to the scratch folder, run a command and compare its text or its
// parsed JSON. Lines are matched whole, with a line end before and after, so padding and trailing
// blanks count and a longer line does not pass for a shorter one. Status 0 means sound or equal, 1
// that something was found, 2 that a file could not be read.
bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class ShowTest : public ToolTest {};

TEST_F(ShowTest, ShowsEverySettingAsTheScreensDo) {
  const Output o = run({"show", write("a.bin", shipped())});
  ASSERT_EQ(o.status, 0) << o.err;
  const char* lines[] = {
      "Address 1 PN            : 2004000 (frame 0)",
      "Address 1 Message type  : PRIVATE",
      "Address 2 Message type  : PUBLIC",
      "Address 4 PN            : 2004024 (frame 0)",
      "Address 4 Disp. type D  : CHINESE",
      "Pub. folder 10 Title    : C6E4F2AA",
      "Pub. folder 11 Length   : 01",
      "Pub. folder 11 Active   : ACTIVE",
      "Hello message           : C7D3CCB2B8A0A0A0A0A0A0A0A0A0",
      "Low cell tone           : 8000",
      "LCD hold time           : 005",
      "Alert time              : 16",
      "Sync. delay             : 060",
      "Num. character set      : 0-9,`NL'U`SP'-)(",
      "Baud rate               : 1200",
      "Urgent call type        : DISABLE",
      "Repeat call check       : CT INDEPENDENT",
      "Channel frequency       : 00000000",
      "Pub. folder mode        : CONTINUOUS",
      "Model number            : 123ABC",
      "  byte 30 bits 7-4      : 0x0",
      "  byte 112 (chihead)    : 0x2B",
      "  byte 114 (clrhead)    : 0x2A",
      "  array 3 cell 35       : 0x00",
  };
  for (const char* line : lines) EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;
  // The two blanks matter: they would follow the name as a padded label of a setting, while the
  // raw byte line has it in brackets and does not match.
  EXPECT_EQ(o.out.find("chihead  "), std::string::npos) << "head texts are not decoded";
}

TEST_F(ShowTest, ShowsDecodedValuesPagerNumberFramesAndCarriedBits) {
  Bytes file = shipped();
  // 0x75 has bit 6 set for an urgent call, and bits 5-4 hold 3, which is D when A is 0.
  file[28] = 0x75;  // urgent call on, type D
  // The low half 0101 gives the message types from bit 0 up: 1 is PUBLIC for address 1, 0 is
  // PRIVATE for address 2. The high half is not interpreted and shows as 0xF.
  file[30] = 0xF5;  // msgtype 1, 0, 1, 0; bits 7-4 carried
  file[34] |= 0x90;
  // 0x64 is 0110 0100: bits 6-5 hold 3, bit 2 is set and bit 7 is clear, which are the three lines
  // expected below.
  file[39] = 0x64;        // bits 2 and 6-5 carried
  // The frame is added to the stored number, so 2004000 shows as 2004001 and 2004008 as 2004009,
  // while addresses 3 and 4 have a frame of their own and stay.
  file[kArray3 + 0] = 1;  // frame 1 for addresses 1 and 2
  file[kArray3 + 30] = 1;
  const Output o = run({"show", write("a.bin", file)});
  ASSERT_EQ(o.status, 0);
  const char* lines[] = {
      "Address 1 PN            : 2004001 (frame 1)",
      "Address 2 PN            : 2004009 (frame 1)",
      "Address 3 PN            : 2004016 (frame 0)",
      "Urgent call type        : D",
      "Address 1 Message type  : PUBLIC",
      "Address 2 Message type  : PRIVATE",
      "  byte 30 bits 7-4      : 0xF",
      "  byte 34 bit 4         : 0x1",
      "  byte 34 bit 7         : 0x1",
      "  byte 39 bit 2         : 0x1",
      "  byte 39 bits 6-5      : 0x3",
      "  byte 39 bit 7         : 0x0",
      "  array 3 cell 30       : 0x01",
  };
  for (const char* line : lines) EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;
  // The checksum is now wrong, and told so.
  Bytes sealed = file;
  // Sealing the copy yields the checksum the tool should compute, while the file itself keeps the
  // stored one.
  seal(sealed);
  char expected[64];
  std::snprintf(expected, sizeof expected,
                "Checksum                : stored 0x%02X, computed 0x%02X", file[127], sealed[127]);
  EXPECT_TRUE(has_line(o.out, expected)) << o.out;
}

TEST_F(ShowTest, JsonParsesBackWithTheSameValues) {
  Bytes file = shipped();
  // The image is not sealed after this change, and the checksum is still expected to be right at
  // the end: it does not cover this array cell.
  file[kArray3 + 7] = 0;  // 512 baud
  const Output o = run({"show", write("a.bin", file), "--json"});
  ASSERT_EQ(o.status, 0);
  const std::optional<Json> doc = JsonReader::parse(o.out);
  ASSERT_TRUE(doc) << o.out;
  EXPECT_EQ(doc->find("file")->text, path("a.bin"));
  const Json* settings = doc->find("settings");
  // Checked before the lookups, which run through the items of the list and would follow a null
  // pointer if it were missing.
  ASSERT_TRUE(settings != nullptr && settings->kind == Json::Kind::array);
  // Finds a setting by its key and gives null for one that is not listed, which the test also uses
  // to show that a name is absent.
  auto setting = [&](const std::string& key) -> const Json* {
    for (const Json& s : settings->items)
      if (s.find("key")->text == key) return &s;
    return nullptr;
  };
  struct Case {
    const char* key;
    const char* label;
    const char* value;
  };
  const Case cases[] = {
      {"address[1].pn", "Address 2 PN", "2004008"},
      {"address[0].pnenable", "Address 1 Active", "ACTIVE"},
      {"pubbox[11].title", "Pub. folder 11 Title", "C6E4F2A3"},
      {"numchar", "Num. character set", "0-9,`NL'U`SP'-)("},
      {"baudrate", "Baud rate", "512"},
      {"chidecode", "Chi. decode method", "[ROW,COLUMN]"},
      {"recestime", "Receive time", "3"},
  };
  for (const Case& c : cases) {
    const Json* s = setting(c.key);
    ASSERT_NE(s, nullptr) << c.key;
    EXPECT_EQ(s->find("label")->text, c.label);
    EXPECT_EQ(s->find("value")->text, c.value);
  }
  EXPECT_EQ(setting("address[1].pn")->find("frame")->number, 0);
  // A frame belongs to pager numbers; other settings must leave the member out instead of giving
  // it some neutral value.
  EXPECT_EQ(setting("baudrate")->find("frame"), nullptr);
  EXPECT_EQ(setting("chihead"), nullptr);
  const Json* carried = doc->find("carried");
  ASSERT_NE(carried, nullptr);
  // The first and last entries fix both ends of the list of uninterpreted items without naming
  // those in between.
  EXPECT_EQ(carried->items.front().find("name")->text, "byte 26");
  EXPECT_EQ(carried->items.back().find("name")->text, "array 3 cell 35");
  const Json* checksum = doc->find("checksum");
  EXPECT_EQ(checksum->find("stored")->text, checksum->find("computed")->text);
  EXPECT_TRUE(checksum->find("ok")->truth);
}

TEST_F(ShowTest, CheckNamesEveryCorrectionOfADamagedFile) {
  // Each change below breaks a different rule, and the report must name all of them in one run
  // instead of stopping at the first.
  Bytes file = shipped();
  file[33] = 7;
  file[39] |= 0x03;
  file[40] = 0xFF;  // folder 0 inactive, folder 1 active: out of order
  file[112] = 0x0A;
  file[kArray3 + 6] = 0;
  file[kArray3 + 17] = 1;
  Bytes sealed = file;
  // The computed checksum in the report is that of the file as it stands, before any correction,
  // so the damaged copy is sealed.
  seal(sealed);
  const Output o = run({"check", write("bad.bin", file)});
  EXPECT_EQ(o.status, 1);
  char checksum[64];
  std::snprintf(checksum, sizeof checksum, "checksum: stored 0x%02X, computed 0x%02X", file[127],
                sealed[127]);
  // Compared as a whole, so the order counts and an extra line fails the test: the checksum, the
  // fixed cells, the EEPROM bytes by number, the folders, then the remaining array cell. The fixed
  // cell is told with what it holds, the others with old and new value.
  const std::string expected = std::string(checksum) +
                               "\n"
                               "array 3 cell 6 (fixed 1) holds 0\n"
                               "byte 33 (LCD contrast base) 7 -> 43\n"
                               "byte 39 (Repeat call check) 0x03 -> 0x00\n"
                               "byte 112 (head character chihead) 0x0A -> 0x2B\n"
                               "folders: call-number ranges reset\n"
                               "array 3 cell 17 (Call end) 1 -> 0\n";
  EXPECT_EQ(o.out, expected);
}

TEST_F(ShowTest, CheckTellsASoundFileAndOneItCannotRead) {
  const Output sound = run({"check", write("a.bin", shipped())});
  EXPECT_EQ(sound.status, 0);
  EXPECT_NE(sound.out.find("sound"), std::string::npos);
  const Output missing = run({"check", path("none.bin")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  // A short file loads as the programme loads it: the missing bytes are 0xFF.
  Bytes shortened = shipped();
  // Cut inside the EEPROM part, so the rest of it and all arrays are missing.
  shortened.resize(100);
  const Output short_file = run({"check", write("short.bin", shortened)});
  EXPECT_EQ(short_file.status, 1);
  // A cell normally holds 0 or 1; 255 is the 0xFF that fills the missing place. The model number,
  // also past the cut, shows as six blanks, which the whole-line match requires.
  EXPECT_TRUE(has_line(short_file.out, "array 3 cell 13 (fixed 0) holds 255")) << short_file.out;
  EXPECT_TRUE(has_line(run({"show", path("short.bin")}).out, "Model number            :       "));
}

TEST_F(ShowTest, DiffListsSettingsThenRawBytesAndCells) {
  Bytes b = shipped();
  // The shipped byte is 0x0E. Bit 6 switches the urgent call on and makes it 0x4E; bits 5-4 stay
  // 0, which is type A.
  b[28] |= 0x40;  // urgent call type A
  b[kArray3 + 7] = 0;
  // Sealed so that the file is valid; the checksum byte then differs too and has to be listed
  // among the raw bytes.
  seal(b);
  const Output same = run({"diff", write("a.bin", shipped()), write("c.bin", shipped())});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  const Output o = run({"diff", path("a.bin"), write("b.bin", b)});
  EXPECT_EQ(o.status, 1);
  char checksum[80];
  std::snprintf(checksum, sizeof checksum, "EEPROM byte 127 (Checksum): 0x%02X -> 0x%02X\n",
                shipped()[127], b[127]);
  // Settings come first under their labels, then the same changes as raw EEPROM bytes and array
  // cells. The checksum is no setting, so it appears in the raw part alone.
  EXPECT_EQ(o.out, std::string("Baud rate: 1200 -> 512\n"
                               "Urgent call type: DISABLE -> A\n"
                               "EEPROM byte 28 (Urgent call type): 0x0E -> 0x4E\n") +
                       checksum + "array 3 cell 7 (Baud rate): 0x01 -> 0x00\n");
  EXPECT_EQ(run({"diff", path("a.bin"), path("none.bin")}).status, 2);
}

}  // namespace
}  // namespace k55::test
