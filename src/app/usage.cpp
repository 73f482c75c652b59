/*
 * Recognises the arguments that only inform and builds the texts that answer them. The part of the
 * help on link variables is put together from the table that link_kinds gives, so a kind or option
 * added there appears here without a change. The rest is fixed text, with the memory path set into
 * it.
 */
#include "app/usage.h"

#include <cstring>

#include "app/link_setup.h"
#include "model/screen_version.h"

namespace k55 {

namespace {

constexpr const char* kHangingIndent = "\n                      ";

// "  NAME" in a column of 20, then the text, its later lines under its first.
std::string variable_line(const std::string& name, const std::string& text) {
  // K55EEDI_PORT has 12 characters and gets 8 blanks. A name of 20 or more gets one; the test also
  // keeps the unsigned subtraction from wrapping.
  std::string line = "  " + name + std::string(name.size() < 20 ? 20 - name.size() : 1, ' ');
  for (const char c : text) {
    if (c == '\n') {
      line += kHangingIndent;
    } else {
      line += c;
    }
  }
  return line + "\n";
}

// K55EEDI_PORT with each kind of link, then what each kind reads.
std::string link_variables() {
  std::string kinds;
  std::string options;
  for (const LinkKind& kind : link_kinds()) {
    // The line break in the separator makes variable_line indent the next kind under the first.
    kinds += std::string(kinds.empty() ? "" : ";\n") + kind.help;
    for (const LinkOption& o : kind.options) options += variable_line(o.variable, o.help);
  }
  return variable_line("K55EEDI_PORT", kinds) + options;
}

}  // namespace

InfoRequest info_request(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return InfoRequest::None;
  // Only the first argument counts and it must match whole: "5001 --help" gives None.
  const char* a = argv[1];
  if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return InfoRequest::Help;
  if (std::strcmp(a, "--version") == 0) return InfoRequest::Version;
  return InfoRequest::None;
}

std::string help_text(const std::string& memory_path) {
  // Line breaks and blanks inside the raw strings are printed as they stand, so these lines must
  // not be re-indented with the code.
  return R"(Usage: k55eedi          the configuration programmer of the KRV55 pager
       k55eedi 5001     the bit editor of the pager's PCF5001 arrays
       k55eedi --help   this text
       k55eedi --version

Both modes need a terminal of at least 80 x 25; on a smaller one a notice
asks for more room (Esc, then Y quits). Esc asks whether to exit; Ctrl+C
does the same. Ctrl+Z suspends, Ctrl+\ ends at once.

Environment:
)" + link_variables() +
         R"(  K55EEDI_TRACE       FILE.vcd: every change of the cable's lines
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
  return std::string(programme) + " " + K55_VERSION + " (KRV55 configuration screens " +
         kScreenVersion + ")\n";
}

}  // namespace k55
