// What the commands of k55tool share: loading a file into the read side,
// decoding it, and saving a side of the images.
#pragma once

#include <string>

#include "codec/encode.h"
#include "files/history.h"
#include "link/link.h"
#include "link/ppdev_port.h"
#include "model/images.h"
#include "model/record.h"
#include "tool/tool.h"

namespace k55 {

inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kTrouble = 2;

inline constexpr const char* kNoPowerText = "No power supply error!";

// Loads the file ("-": standard input) as the programme's load does:
// missing bytes come in as 0xFF. False, told on io.err with the reason, when
// it cannot be read. A file of another length than the layout's is warned
// about on io.err; `*size_warning` (when given) receives that warning.
bool load_read_side(const std::string& path, Images& img, Streams io,
                    std::string* size_warning = nullptr);
// The record as the programme decodes it: defaults, then what decoding sets.
void decode(const Images& img, Record& rec);
// True, with the findings told on io.err, when the file fails the check and
// --force was not given; `forced` says what --force would do instead.
bool refused_by_check(const Images& img, const std::string& path, bool force, const char* forced,
                      Streams io);
// Writes the image and arrays in the configuration-file layout ("-":
// standard output), whole or not at all; false, told on io.err with the
// reason, when it cannot.
bool save_side(const std::string& path, const Image& image, const Cells& a1, const Cells& a2,
               const Cells& a3, Streams io);

// The address (0 to 3) an encoder refusal names, and the operator's message
// of that refusal (" Same address error! ...").
int refused_address(uint8_t code);
const char* refusal_message(uint8_t code);
// Both together: "Address 2 (PN 2004008): Same address error! ...".
std::string refusal(uint8_t code, const Record& rec);

// Appends the line, stamped `when`, to the history; a history that cannot be
// written is told on io.err, once.
void keep_in_history(History& history, const HistoryLine& line, std::time_t when, Streams io);

// Tells on `err` what the claim of a port waits for, and that it gave up.
ClaimNotice port_notice(std::ostream& err);

}  // namespace k55
