/*
 * Looks up the group that owns a device node and words the advice for a refused open to suit it.
 */
#include "link/gpio_access.h"

#include <grp.h>
#include <sys/stat.h>

namespace k55 {

std::string node_group(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  // getgrgid gives null for a group id with no entry; the name is then empty, as after a failed
  // stat, and the advice is that for root's chips.
  const group* g = getgrgid(st.st_gid);
  return g == nullptr ? std::string() : std::string(g->gr_name);
}

std::string gpio_permission_advice(const std::string& group) {
  if (!group.empty() && group != "root") {
    return "no permission (join group " + group + ": sudo adduser $USER " + group +
           ", then log in again)";
  }
  return "no permission (the chip is root's alone, as Debian leaves it: k55eedi's udev rule "
         "60-k55eedi-gpio.rules, which make install and the package put in place, gives the "
         "chips to group gpio; then sudo addgroup --system gpio; sudo udevadm trigger "
         "--subsystem-match=gpio; sudo adduser $USER gpio, and log in again)";
}

}  // namespace k55
