// The one JSON library of both programmes (nlohmann/json), with members kept
// in the order they were put in, and the one way its values become text:
// k55tool's --json answers, the journal's lines and the history's.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace k55 {

using Json = nlohmann::ordered_json;

// The value as one line of JSON, without a newline. UTF-8 goes out as it
// is; a byte that is no part of UTF-8 (a file name in another code) stands
// for the character of the same number, so the text is always valid and no
// byte is lost.
std::string json_text(const Json& value);

}  // namespace k55
