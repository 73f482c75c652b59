// A USB-to-parallel printer cable (the kernel's usblp, /dev/usb/lpN) is no
// parallel port: it takes whole print jobs and cannot move one line at a
// time, so it is told apart before anything is opened.
#pragma once

#include <string>

namespace k55 {

// Whether `path` is a usblp character device.
bool is_usb_printer(const std::string& path);

// The first usblp node in the usb folder beside `path` (/dev/usb beside
// /dev/parport0), or empty when there is none.
std::string usb_printer_beside(const std::string& path);

// Why such a cable cannot carry the pager, and the cables that can.
std::string usb_printer_message(const std::string& node);

}  // namespace k55
