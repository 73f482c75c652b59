#include "app/usage.h"

#include <cstring>

#include "link/gpio_wiring.h"

namespace k55 {

InfoRequest info_request(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return InfoRequest::None;
  const char* a = argv[1];
  if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return InfoRequest::Help;
  if (std::strcmp(a, "--version") == 0) return InfoRequest::Version;
  return InfoRequest::None;
}

namespace {

constexpr size_t kTextColumn = 22;
constexpr size_t kWidth = 74;

// The words wrapped into the help's second column.
std::string wrapped(const std::string& words) {
  std::string text;
  size_t column = kTextColumn;
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    if (column > kTextColumn && column + 1 + word.size() > kWidth) {
      text += "\n" + std::string(kTextColumn, ' ');
      column = kTextColumn;
    } else if (column > kTextColumn) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    at = end + 1;
  }
  return text;
}

// K55EEDI_GPIO with the names of the wires it gives.
std::string gpio_entry() {
  std::string words = "the GPIO cable's wiring, every wire once as WIRE=LINE, the wires:";
  for (const WireDef& w : kWires) words += std::string(" ") + w.name + ",";
  words.back() = ';';
  return "  K55EEDI_GPIO        " + wrapped(words + " unset: the 40-pin header's default") + "\n";
}

}  // namespace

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
                      a device such as /dev/parport0: that parallel port;
                      a GPIO chip such as /dev/gpiochip0: the cable on
                      that GPIO header
)" + gpio_entry() +
         R"(  K55EEDI_PAGER       the virtual pager's memory, a 242-byte file in the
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
the backups folder beside it, and every transfer is written down in
history.jsonl there (k55tool history lists it).
)";
}

std::string version_text(const char* programme) {
  return std::string(programme) + " " + K55_VERSION + "\n";
}

}  // namespace k55
