// ftdi-standin [--device /dev/bus/usb/BBB/DDD] [--serial SERIAL] [--latency US]
//     [--unplug-after CHANGES] -- PROGRAM ARGS...
//
// Runs PROGRAM with an FT232H board on the USB in place: udev and sysfs show
// it (0403:6014 with its descriptors and SERIAL, by default K55FT001), and
// libusb's calls on its usbfs node reach a model of the chip whose MPSSE
// engine drives the virtual pager's cable as K55EEDI_FTDI (or the default
// wiring) says (see runner.h). PROGRAM is given K55EEDI_PORT=ftdi. The
// pager's timing is checked on the chip's own time. --latency: each USB round
// trip's, 125 us by default (a high-speed microframe). --unplug-after: the
// board is pulled out once that many line changes have reached the cable.
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "link/ftdi_wiring.h"
#include "standin/usbdevfs_model.h"

namespace {

using namespace k55;
using namespace k55::standin;

constexpr const char* kDefaultSerial = "K55FT001";
constexpr uint64_t kDefaultLatencyUs = 125;

DeviceTime g_device_time;
RealClock g_real;

GpioWiring wiring() {
  std::string error;
  if (auto given = ftdi_wiring_from(std::getenv("K55EEDI_FTDI"), &error)) return *given;
  return *ftdi_wiring_from(nullptr, &error);
}

bool number(const Options& options, const char* name, uint64_t* value, std::string* error) {
  const auto it = options.find(name);
  if (it == options.end()) return true;
  const std::string& text = it->second;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  if (ec == std::errc() && end == text.data() + text.size()) return true;
  *error = std::string(name) + " " + text + ": not a whole number";
  return false;
}

// The bus and device numbers in /dev/bus/usb/BBB/DDD; false for another name.
bool bus_and_device(const std::string& device, unsigned* bus, unsigned* dev) {
  char rest = 0;
  return std::sscanf(device.c_str(), "/dev/bus/usb/%3u/%3u%c", bus, dev, &rest) == 2 && *bus > 0 &&
         *dev > 0;
}

std::string g_serial = kDefaultSerial;

std::string record(const std::string& device) {
  unsigned bus = 1, dev = 2;
  bus_and_device(device, &bus, &dev);
  const std::vector<uint8_t> descriptors = ft232h_descriptors();
  std::string hex;
  char two[3];
  for (const uint8_t b : descriptors) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  char nums[64];
  std::snprintf(nums, sizeof nums, "%03u/%03u", bus, dev);
  const std::string port = std::to_string(bus) + "-1";
  return "P: /devices/pci0000:00/0000:00:14.0/usb" + std::to_string(bus) + "/" + port +
         "\nN: bus/usb/" + nums + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" +
         "E: BUSNUM=" + std::string(nums, 3) + "\nE: DEVNUM=" + std::string(nums + 4, 3) +
         "\nE: DEVNAME=" + device + "\nE: PRODUCT=403/6014/900\nA: busnum=" + std::to_string(bus) +
         "\\n\nA: devnum=" + std::to_string(dev) +
         "\\n\nA: speed=480\\n\nA: bConfigurationValue=1\\n\nA: idVendor=0403\\n\n" +
         "A: idProduct=6014\\n\nA: serial=" + g_serial + "\\n\nH: descriptors=" + hex + "\n";
}

std::unique_ptr<DeviceModel> make(CableSide& cable, const Options& options, std::string* error) {
  uint64_t latency_us = kDefaultLatencyUs;
  uint64_t unplug = 0;
  if (!number(options, "--latency", &latency_us, error)) return nullptr;
  if (!number(options, "--unplug-after", &unplug, error)) return nullptr;
  auto chip = std::make_unique<Ft232hModel>(cable, g_device_time, wiring(), g_serial,
                                            latency_us * 1000);
  chip->engine().stop_after(unplug);
  return std::make_unique<UsbDevfsModel>(std::move(chip), g_real);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc && std::string(argv[i]) != "--"; ++i) {
    if (std::string(argv[i]) == "--serial") g_serial = argv[i + 1];
  }
  StandinKind kind{"ftdi-standin",
                   "/dev/bus/usb/001/002",
                   "/dev/bus/usb/BBB/DDD",
                   "usb",
                   "claimed",
                   {{"--serial", "SERIAL"}, {"--latency", "US"}, {"--unplug-after", "CHANGES"}},
                   K55_FTDI_SHIM,
                   make};
  kind.record = record;
  kind.port = "ftdi";
  kind.clock = &g_device_time;
  return run_standin(kind, argc, argv);
}
