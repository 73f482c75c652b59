// The version of the configuration screens this system draws, as their
// title line shows it; both programmes name it beside their own version.
#pragma once

namespace k55 {

inline constexpr const char* kScreenVersion = "V07-01";

}  // namespace k55
