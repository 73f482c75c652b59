// Who may open a GPIO chip. Raspberry Pi OS gives the chips' nodes to group
// gpio; Debian leaves them to root alone (crw------- root root) until a udev
// rule, such as the one k55eedi installs, gives them a group. The advice on
// a refused open fits the node as it is.
#pragma once

#include <string>

namespace k55 {

// The name of the group that owns `path`; empty where it cannot be told.
std::string node_group(const std::string& path);

// What to do about a chip the programme may not open, for the node's group.
std::string gpio_permission_advice(const std::string& group);

}  // namespace k55
