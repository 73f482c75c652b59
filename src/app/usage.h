// The two arguments that only inform: --help (or -h) and --version. Every
// other first argument keeps its meaning for the mode choice.
#pragma once

#include <string>

namespace k55 {

enum class InfoRequest { None, Help, Version };

InfoRequest info_request(int argc, const char* const* argv);
// The usage, both modes, the environment and where the virtual pager's
// memory lives (`memory_path`, as the environment now sets it).
std::string help_text(const std::string& memory_path);
std::string version_text(const char* programme);

}  // namespace k55
