// JSON text: members in the order they were put in, every string valid
// UTF-8 whatever bytes it was given, and the library's own escapes.
#include "files/json_text.h"

#include <gtest/gtest.h>

#include "tool/json_parse.h"

namespace k55 {
namespace {

using test::JsonReader;

TEST(JsonText, KeepsTheOrderAndMakesEveryStringValid) {
  Json j;
  j["z"] = int64_t{-3};
  // A lone byte beyond ASCII, then the same character in UTF-8, then a cut sequence.
  j["t\"x"] = "a\"b\\c\nd\t\x01\x1B\x7F\xC7 \xC3\x87 \xE2\x82";
  j["list"] = {Json::object(), false, Json::array(), "\xFF"};
  j["a"] = true;
  const std::string text = json_text(j);
  EXPECT_EQ(text.rfind(R"({"z":-3,"t\"x":"a\"b\\c\nd\t\u0001\u001b)", 0), 0u) << text;
  EXPECT_NE(text.find(R"(,"list":[{},false,[],")"
                      "\xC3\xBF"
                      R"("],"a":true})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" \xC3\x87 "), std::string::npos) << "UTF-8 goes out unescaped";
  const std::optional<test::Json> doc = JsonReader::parse(text);
  ASSERT_TRUE(doc) << text;
  EXPECT_EQ(doc->find("t\"x")->text, "a\"b\\c\nd\t\x01\x1B\x7F\xC3\x87 \xC3\x87 \xC3\xA2\xC2\x82");
  EXPECT_EQ(doc->find("list")->items[3].text, "\xC3\xBF");
}

}  // namespace
}  // namespace k55
