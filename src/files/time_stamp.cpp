/*
 * Splits a time into calendar fields, then formats those as text.
 */
#include "files/time_stamp.h"

namespace k55 {

std::string utc_text(std::time_t when) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string name_stamp(std::time_t when) {
  std::tm tm{};
  // Where clocks go back, an hour's stamps can repeat.
  localtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

}  // namespace k55
