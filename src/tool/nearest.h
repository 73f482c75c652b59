// "Did you mean": the valid name nearest to a mistyped one.
#pragma once

#include <string>
#include <vector>

namespace k55 {

// The name of `names` fewest edits (insertions, deletions, replacements,
// swaps of two neighbours) away from `typed`, when it is near enough to be
// a slip of the fingers; empty otherwise.
std::string nearest(const std::string& typed, const std::vector<std::string>& names);
// "; did you mean 'show'?", or empty when no name is near.
std::string did_you_mean(const std::string& typed, const std::vector<std::string>& names);

}  // namespace k55
