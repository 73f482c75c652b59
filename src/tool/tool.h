// k55tool: configuration files and the pager link without the screens. Each
// command returns the exit status: 0 done (or sound, or no difference), 1
// refused, findings, differences or a failed transfer, 2 bad usage or a file
// that cannot be read or written.
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/link_setup.h"
#include "codec/decode.h"
#include "link/link.h"
#include "link/ppdev_port.h"
#include "model/images.h"
#include "tool/commands.h"
#include "tool/streams.h"
#include "transfer/stop_signals.h"

namespace k55 {

// What the programme's load would find wrong with a loaded read side: the
// checksum, the fixed cells of array 3, and each correction chkdata makes.
// Empty when the data are sound.
std::vector<std::string> check_findings(const Images& img);

int show_command(const std::string& file, bool json, Streams io);
int check_command(const std::string& file, bool json, Streams io);
int diff_command(const std::string& a, const std::string& b, bool json, Streams io);
// `force` decodes an input that fails the check, with chkdata's
// corrections, as answering Y to the programme's question does.
int set_command(const std::string& in, const std::string& out,
                const std::vector<std::string>& assignments, bool force, Streams io);
// Every name set takes, one a line, as the table of settings gives them.
int set_keys(Streams io);
// The connection checked step by step, one line each (or JSON), nothing
// written: 0 when every step answered, 1 when one did not. The JSON names
// the link; the drive of a GPIO cable's SDA is named where the EEPROM's
// answer is. `driver`: what the kernel shows of the port's driver, when it
// shows anything.
int probe_command(Link& link, const LinkSetup& setup, const PortDriverState& driver, bool json,
                  Streams io);

// The whole command line (without the programme's name); the link and the
// backups folder come from `env`, the operator's answers during a batch from
// `io.in`. A transfer and a batch hold the stop signals of `signals` (when
// given) and finish as they ask.
int run_tool(const std::vector<std::string>& args, Streams io, const Environment& env,
             StopSignals* signals = nullptr);
void print_help(std::ostream& out);
// The commands run_tool runs, in the order --help lists them.
std::span<const Command> tool_commands();

}  // namespace k55
