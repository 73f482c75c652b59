// What every kernel stand-in shares: PROGRAM run with umockdev's preload
// library, so that its calls on one device node reach a device model here,
// with the virtual pager on the far side of the cable. The pager's memory and
// faults come from K55EEDI_PAGER and K55EEDI_PAGER_FAULT and K55EEDI_TRACE
// records the pager's lines; PROGRAM gets K55EEDI_PORT set to the device.
// --no-pager: the cable has no pager on it, so that every input floats as
// the PC's own pull has it (high, on a parallel port).
// When PROGRAM has ended, the stand-in says whether the device was let go
// with its lines at rest, and exits with PROGRAM's status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/clock.h"
#include "standin/cable_side.h"

typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace k55::standin {

// A device as the kernel presents it to the descriptors opened on it.
class DeviceModel {
 public:
  // What ioctl gives for a request that blocks: it is answered later, with 0,
  // once take_answered names its client.
  static constexpr int kWaits = 1;
  virtual ~DeviceModel() = default;
  // One per open descriptor, numbered by the caller.
  virtual void open(int client) = 0;
  // 0, or minus the errno the kernel gives. `arg` holds the bytes the
  // request's pointer points at (its _IOC_SIZE), read and written in place.
  virtual int ioctl(int client, unsigned long request, uint8_t* arg, size_t len) = 0;
  // A request answered on umockdev's own terms, for a device whose requests
  // point at more of the programme's memory (usbdevfs's URBs): true once the
  // model has completed it; the others reach ioctl().
  virtual bool ioctl_client(int client, UMockdevIoctlClient* request) {
    static_cast<void>(client);
    static_cast<void>(request);
    return false;
  }
  // A --control request of the device's own ("unplug 3000"): true, with
  // the reply in *reply, when it is one.
  virtual bool control(const std::string& line, std::string* reply) {
    static_cast<void>(line);
    static_cast<void>(reply);
    return false;
  }
  // The close of a descriptor: what it still holds is let go.
  virtual void close(int client) = 0;
  // The clients whose waiting requests have been granted since the last call.
  virtual std::vector<int> take_answered() { return {}; }
  // Whether a descriptor still holds the lines.
  virtual bool held() const = 0;
  // Whether the lines were ever taken: one refused before that has nothing to report.
  virtual bool taken() const { return true; }
  // The level the PC drives on a cable pin (parallel-port numbering).
  virtual bool driven(int pin) const = 0;
  // What the kernel shows of the device's state under /proc for the device
  // node `device`: each file's text, by path. Kept up to date as it changes.
  virtual std::map<std::string, std::string> proc_files(const std::string& device) const {
    static_cast<void>(device);
    return {};
  }
};

// The values given to a kind's own options, by option.
using Options = std::map<std::string, std::string>;

// One of a kind's own options, which takes one value.
struct OptionDef {
  const char* name;   // "--hold"
  const char* value;  // its value's name, for the usage line
};

struct StandinKind {
  const char* name;                // of the programme, for its messages
  const char* device;              // the default device node
  const char* device_form;         // e.g. /dev/parportN
  const char* subsystem;           // the device's udev subsystem
  const char* held;                // what a device still held was left: "claimed"
  std::vector<OptionDef> options;  // the kind's own
  // A library of the stand-in's to load before umockdev's, with the check
  // that umockdev's loaded too.
  std::string preload;
  // The device model on the pager's cable; nullptr, with *error, when the options do not fit.
  std::function<std::unique_ptr<DeviceModel>(CableSide&, const Options&, std::string*)> make;
  // The device's udev record for `device`, for one that is more than a name
  // under /dev; empty: a plain device node of `subsystem`.
  std::function<std::string(const std::string& device)> record = {};
  // What PROGRAM is given in K55EEDI_PORT; nullptr: the device node.
  const char* port = nullptr;
  // The time the pager's timing is checked on, kept by the device model;
  // nullptr: real time.
  Clock* clock = nullptr;
};

int run_standin(const StandinKind& kind, int argc, char** argv);

}  // namespace k55::standin
