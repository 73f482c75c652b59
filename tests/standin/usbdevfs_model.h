// An FT232H on its USB device node as the kernel's usbfs presents it
// (drivers/usb/core/devio.c): the interface claimed by one descriptor at a
// time (EBUSY for another), URBs submitted, reaped without waiting (EAGAIN
// while none is done) and discarded; once the board is pulled out, the URBs
// in flight end with ESHUTDOWN and every request after them with ENODEV.
// The requests reach the programme's memory through umockdev.
#pragma once

#include <list>
#include <map>
#include <memory>

#include "link/real_clock.h"
#include "standin/ft232h_model.h"
#include "standin/runner.h"

typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace k55::standin {

class UsbDevfsModel : public DeviceModel {
 public:
  UsbDevfsModel(std::unique_ptr<Ft232hModel> chip, const RealClock& real);
  ~UsbDevfsModel() override;

  void open(int client) override;
  int ioctl(int client, unsigned long request, uint8_t* arg, size_t len) override;
  bool ioctl_client(int client, UMockdevIoctlClient* request) override;
  void close(int client) override;
  // "unplug CHANGES": the board is pulled out once that many more line
  // changes have reached the cable.
  bool control(const std::string& line, std::string* reply) override;
  bool held() const override { return owner_ >= 0; }
  bool taken() const override { return claimed_; }
  bool driven(int pin) const override { return chip_->engine().driven(pin); }

 private:
  struct Urb {
    UMockdevIoctlData* urb;     // the programme's struct usbdevfs_urb
    UMockdevIoctlData* buffer;  // and its buffer
    unsigned long address;      // where the programme has it, for DISCARDURB
    uint64_t asked_ns;
    bool done = false;
  };
  int submit(int client, UMockdevIoctlData* arg);
  int reap(int client, UMockdevIoctlData* arg);
  int discard(int client, unsigned long address);
  // Runs what a URB asks of the chip; an IN on the bulk endpoint is done
  // once the chip answers it.
  void start(Urb& urb);
  void finish_ins(int client);
  void unplug_in_flight();
  void drop(Urb& urb);

  std::unique_ptr<Ft232hModel> chip_;
  const RealClock& real_;
  std::map<int, std::list<Urb>> urbs_;  // in flight, by descriptor, oldest first
  int owner_ = -1;                      // the descriptor that claimed interface 0
  bool claimed_ = false;
  bool gone_ = false;
};

}  // namespace k55::standin
