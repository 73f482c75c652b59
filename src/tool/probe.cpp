// k55tool probe: the cable and the pager checked step by step, from the
// power-detect line to one read of each chip. Nothing is written.
#include <algorithm>
#include <string>
#include <vector>

#include "files/json_text.h"
#include "link/at24c01.h"
#include "link/cable.h"
#include "link/gpio_wiring.h"
#include "link/lines.h"
#include "link/pcf5001.h"
#include "link/verified.h"
#include "tool/common.h"

namespace k55 {

namespace {

struct Step {
  const char* key;
  const char* what;
  bool ok;
  std::string hint;  // when it failed
};

// The SDA level on pin 10 as it stands, without driving SDA first.
bool sda_in(Link& link) {
  return link.cable.get(Line::sda);
}

// The EEPROM answers by pulling SDA low against the cable's drive: push-pull
// fights it, open-drain needs a pull-up.
std::string drive_hint(const std::string& sda_drive) {
  if (sda_drive.empty()) return std::string();
  if (sda_drive == drive_name(Drive::open_drain)) {
    return "; SDA is driven open-drain (sda_drive in K55EEDI_GPIO): it needs a pull-up on the "
           "pager's side of an open-drain buffer";
  }
  return "; SDA is driven " + sda_drive +
         " (sda_drive in K55EEDI_GPIO): if the pager's interface does not take that, use "
         "sda_drive=open-drain with an open-drain buffer";
}

// A port's inputs float high with nothing on them, so an empty cable reads
// as a powered pager whose SDA never goes low; what it reads after that is
// no pager's answer.
constexpr const char* kNothingOnTheCable =
    "pin 10 stays high while pin 4 drives SDA low: no pager on the cable (with nothing on it "
    "every input reads high, pin 12 as powered unless the cable has a pull-down on it), or pins 4 "
    "and 10 not joined at the EEPROM's SDA; nothing more is tried";

// False when the cable shows nothing on it: the probe goes no further.
bool eeprom_steps(Link& link, const std::string& sda_drive, std::vector<Step>& steps) {
  // Reset high keeps the EEPROM off the bus: SDA is ours alone.
  set_reset(link);
  set_scl(link);
  set_sda(link);
  steps.push_back({"sda-rest", "SDA high at rest (pins 4 and 10)", sda_in(link),
                   "pin 10 reads low with SDA released: SDA shorted to ground, or held low on "
                   "the pager's side"});
  clr_sda(link);
  const bool followed = !sda_in(link);
  set_sda(link);
  steps.push_back(
      {"sda-drive", "SDA follows when driven low (pin 4 to pin 10)", followed, kNothingOnTheCable});
  if (!followed) return false;
  ini_pin(link);
  steps.push_back({"sda-enabled", "SDA free with the EEPROM enabled (reset, pin 2, low)",
                   sda_in(link),
                   "the EEPROM holds SDA low after a stop: check SCL (pin 3) and reset (pin 2)"});
  steps.push_back(
      {"eeprom-ack", "EEPROM acknowledges its address 0xA0", address_acknowledged(link, 0),
       "no acknowledge: no EEPROM on the lines; check reset (pin 2), SCL (pin 3) and SDA "
       "(pins 4 and 10), and that the pager sits in the cradle" +
           drive_hint(sda_drive)});
  Image image{};
  rd_page(link, image, 0);
  release_pin(link);
  const bool answered = !every_byte_reads_ff(image);
  steps.push_back({"eeprom-read", "EEPROM read", answered, kEepromSilent});
  return true;
}

void pcf5001_step(Link& link, std::vector<Step>& steps) {
  Images img{};
  reset_5001(link);
  rd_array(link, img, 1);
  const bool answered = !every_cell_reads_one(img.rarray1);
  static const std::string hint = std::string(kDecoderSilent) +
                                  "; check clock (pin 5), data enable (pin 6), write data (pin 7), "
                                  "MHz enable (pin 8), P09 (pin 9), P16 (pin 16) and read data "
                                  "(pin 11)";
  steps.push_back({"pcf5001-read", "PCF5001 read of array 1", answered, hint.c_str()});
}

std::string others_text(const PortDriverState& driver) {
  if (driver.others.empty()) return "no other driver registered";
  std::string text = "also registered:";
  for (const std::string& name : driver.others) text += " " + name;
  return text +
         " (kept off the lines only while the claim lasts: a print job sent meanwhile runs onto "
         "them at the release; unload it to keep it off)";
}

void print_text(const PortDriverState& driver, const std::vector<Step>& steps, std::ostream& out) {
  if (driver.known)
    out << "port driver: modes " << driver.modes << "; " << others_text(driver) << "\n";
  for (const Step& s : steps) {
    out << s.what << ": " << (s.ok ? "ok" : std::string("FAILED (") + s.hint + ")") << "\n";
  }
}

void print_json(const PortDriverState& driver, const std::vector<Step>& steps, bool all,
                const std::string& link, std::ostream& out) {
  Json json;
  json["link"] = link;
  if (driver.known) {
    json["port_driver"] = {{"modes", driver.modes}, {"others", driver.others}};
  }
  json["steps"] = Json::array();
  for (const Step& s : steps) {
    Json step = {{"step", s.key}, {"what", s.what}, {"ok", s.ok}};
    if (!s.ok) step["hint"] = s.hint;
    json["steps"].push_back(step);
  }
  json["ok"] = all;
  out << json_text(json) << "\n";
}

}  // namespace

int probe_command(Link& link, const LinkSetup& setup, const PortDriverState& driver, bool json,
                  Streams io) {
  std::vector<Step> steps;
  const bool powered = power_detect(link) == 1;
  steps.push_back({"power", "power detect (pin 12)", powered,
                   "pin 12 reads low: no pager on the cable, the pager off or its battery "
                   "flat, or pin 12 not wired through to the pager (a pull-down on it then reads "
                   "as no power); nothing more is tried without power"});
  if (powered && eeprom_steps(link, setup.sda_drive, steps)) pcf5001_step(link, steps);
  const bool all = std::all_of(steps.begin(), steps.end(), [](const Step& s) { return s.ok; });
  if (json) {
    print_json(driver, steps, all, setup.description, io.out);
  } else {
    print_text(driver, steps, io.out);
  }
  return all ? kDone : kRefused;
}

}  // namespace k55
