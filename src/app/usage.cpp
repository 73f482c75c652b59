#include "app/usage.h"

#include <cstring>

namespace k55 {

InfoRequest info_request(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return InfoRequest::None;
  const char* a = argv[1];
  if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return InfoRequest::Help;
  if (std::strcmp(a, "--version") == 0) return InfoRequest::Version;
  return InfoRequest::None;
}

std::string help_text(const std::string& memory_path) {
  return R"(Usage: k55eedi          the configuration programmer of the KRV55 pager
       k55eedi 5001     the bit editor of the pager's PCF5001 arrays
       k55eedi --help   this text
       k55eedi --version

Both modes need a terminal of at least 80 x 25; on a smaller one a notice
asks for more room (Esc, then Y quits). Esc asks whether to exit; Ctrl+C
does the same. Ctrl+Z suspends, Ctrl+\ ends at once.

Environment:
  K55EEDI_PORT        unset or "sim": the virtual pager (the default);
                      a device such as /dev/parport0: that parallel port
  K55EEDI_PAGER       the virtual pager's memory, a 242-byte file in the
                      configuration-file layout
  K55EEDI_PAGER_FAULT faults of the virtual pager, comma-separated
  K55EEDI_CLOCK       "real": the virtual pager keeps real time
  K55EEDI_TRACE       FILE.vcd: every change of the cable's lines
  ESCDELAY            milliseconds a lone Esc waits for the rest of a
                      function key (default 100)

The virtual pager's memory is now )" +
         memory_path + R"(
(K55EEDI_PAGER, else $XDG_STATE_HOME/k55eedi/pager.bin, else
~/.local/state/k55eedi/pager.bin). Every read from the pager is also kept in
the backups folder beside it.
)";
}

std::string version_text(const char* programme) {
  return std::string(programme) + " " + K55_VERSION + "\n";
}

}  // namespace k55
