/*
 * Answers usbfs requests on behalf of a modelled chip. Simple requests are settled in ioctl() from
 * the claim state, while submit, reap and discard come through ioctl_client(), since they follow
 * pointers into the programme's memory. A submitted URB joins its descriptor's list and start()
 * runs it; its outcome stays there, in the URB's own status and length, until a reap hands it
 * back. Bulk INs are only tried again when a reap asks, so nothing here runs in the background.
 * Once the engine has stopped, gone_ is set for good and ends all URBs still pending.
 */
#include "standin/usbdevfs_model.h"

#include <linux/ioctl.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace k55::standin {

namespace {

// What devio.c's proc_get_capabilities gives on a host controller that
// takes scatter-gather lists (any xHCI).
constexpr uint32_t kCapabilities =
    USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_BULK_CONTINUATION |
    USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
constexpr unsigned kInterface = 0;
constexpr unsigned kDeviceNumber = 2;

// A view of the fetched struct, not a copy: status and actual_length are set through it.
usbdevfs_urb& urb_of(UMockdevIoctlData* data) {
  return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

}  // namespace

// The clock is held by reference, so it must outlive the model.
UsbDevfsModel::UsbDevfsModel(std::unique_ptr<Ft232hModel> chip, const RealClock& real)
    : chip_(std::move(chip)), real_(real) {}

UsbDevfsModel::~UsbDevfsModel() {
  for (auto& [client, list] : urbs_) {
    for (Urb& urb : list) drop(urb);
  }
}

// Each listed Urb owns one reference to its struct and one to its buffer. Call this exactly once
// per entry, just before the entry leaves the list.
void UsbDevfsModel::drop(Urb& urb) {
  g_object_unref(urb.buffer);
  g_object_unref(urb.urb);
}

void UsbDevfsModel::open(int client) {
  urbs_[client];
}

// usbdev_release: the URBs go, the interface is released.
void UsbDevfsModel::close(int client) {
  if (const auto it = urbs_.find(client); it != urbs_.end()) {
    for (Urb& urb : it->second) drop(urb);
    urbs_.erase(it);
  }
  // Only the owner's close frees the interface; another descriptor closing leaves the claim alone.
  if (owner_ == client) owner_ = -1;
}

bool UsbDevfsModel::control(const std::string& line, std::string* reply) {
  unsigned long long changes = 0;
  char rest = 0;
  // The trailing %c catches leftovers: "unplug 3000" converts one item and is taken, "unplug
  // 3000x" converts two and is refused.
  if (std::sscanf(line.c_str(), "unplug %llu%c", &changes, &rest) != 1) return false;
  MpsseEngine& engine = chip_->engine();
  // The count is relative to the changes already made: after 500 of them, "unplug 3000" passes
  // 3500. A count of 0 is raised to 1.
  engine.stop_after(engine.pin_changes() + std::max<uint64_t>(changes, 1));
  *reply = "ok";
  return true;
}

int UsbDevfsModel::ioctl(int client, unsigned long request, uint8_t* arg, size_t len) {
  // The fixed-size copies below rely on this check that arg holds as many bytes as the request
  // encodes.
  if (_IOC_SIZE(request) > len || (len > 0 && arg == nullptr)) return -EFAULT;
  if (gone_) return -ENODEV;
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
      std::memcpy(arg, &kCapabilities, sizeof kCapabilities);
      return 0;
    case USBDEVFS_CONNECTINFO: {
      const usbdevfs_connectinfo info{kDeviceNumber, 0};
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case USBDEVFS_GET_SPEED:
      // The speed is the return value itself. It is 3, so it cannot be mistaken for kWaits, which
      // is 1.
      return USB_SPEED_HIGH;
    case USBDEVFS_GETDRIVER: {
      // proc_getdriver: ENODATA for an interface no driver has (or that the
      // device lacks); a programme's claim shows as the driver "usbfs".
      usbdevfs_getdriver driver;
      std::memcpy(&driver, arg, sizeof driver);
      if (driver.interface != kInterface || owner_ < 0) return -ENODATA;
      std::strncpy(driver.driver, "usbfs", sizeof driver.driver);
      std::memcpy(arg, &driver, sizeof driver);
      return 0;
    }
    case USBDEVFS_IOCTL:
      return owner_ < 0 ? -ENODATA : -EINVAL;  // no kernel driver to disconnect
    case USBDEVFS_CLAIMINTERFACE: {
      unsigned interface = 0;
      std::memcpy(&interface, arg, sizeof interface);
      if (interface != kInterface) return -ENOENT;
      // A second claim by the owner succeeds.
      if (owner_ >= 0 && owner_ != client) return -EBUSY;
      owner_ = client;
      // Never cleared, so taken() stays true after a release or an unplug.
      claimed_ = true;
      return 0;
    }
    case USBDEVFS_RELEASEINTERFACE: {
      unsigned interface = 0;
      std::memcpy(&interface, arg, sizeof interface);
      if (interface != kInterface || owner_ != client) return -EINVAL;
      owner_ = -1;
      return 0;
    }
    case USBDEVFS_SETCONFIGURATION: {
      unsigned config = 0;
      std::memcpy(&config, arg, sizeof config);
      return config == 1 ? 0 : -EINVAL;
    }
    // Accepted with no effect: neither the chip nor the claim changes.
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
      return 0;
  }
  return -ENOTTY;
}

bool UsbDevfsModel::ioctl_client(int client, UMockdevIoctlClient* request) {
  const unsigned long code = umockdev_ioctl_client_get_request(request);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(request);
  int result = 0;
  switch (code) {
    case USBDEVFS_SUBMITURB:
      result = submit(client, arg);
      break;
    case USBDEVFS_REAPURBNDELAY:
      result = reap(client, arg);
      break;
    case USBDEVFS_DISCARDURB: {
      unsigned long address = 0;
      std::memcpy(&address, arg->data, sizeof address);
      result = discard(client, address);
      break;
    }
    default:
      return false;
  }
  // A negative result becomes the C convention of -1 with a positive errno: -EAGAIN is passed on
  // as -1 and EAGAIN.
  umockdev_ioctl_client_complete(request, result < 0 ? -1 : result, result < 0 ? -result : 0);
  return true;
}

// proc_do_submiturb: the URB is checked, then runs; a control transfer and a
// bulk OUT are done at once, a bulk IN once the chip answers it.
int UsbDevfsModel::submit(int client, UMockdevIoctlData* arg) {
  if (gone_) return -ENODEV;
  GError* error = nullptr;
  UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
  if (data == nullptr) {
    g_clear_error(&error);
    return -EFAULT;
  }
  const usbdevfs_urb& u = urb_of(data);
  const bool control = u.type == USBDEVFS_URB_TYPE_CONTROL && u.endpoint == 0;
  const bool bulk =
      u.type == USBDEVFS_URB_TYPE_BULK && (u.endpoint == kBulkIn || u.endpoint == kBulkOut);
  // A control buffer starts with the 8-byte setup packet; with less, the subtraction of 8 in
  // start() would wrap round.
  if ((!control && !bulk) || u.buffer_length < 0 || (control && u.buffer_length < 8)) {
    g_object_unref(data);
    return -EINVAL;
  }
  // Control transfers on endpoint 0 need no claim.
  if (bulk && owner_ != client) {
    g_object_unref(data);
    return -EINVAL;  // checkintf: the interface is another's
  }
  UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
      data, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(u.buffer_length), &error);
  if (buffer == nullptr) {
    g_clear_error(&error);
    g_object_unref(data);
    return -EFAULT;
  }
  unsigned long address = 0;
  std::memcpy(&address, arg->data, sizeof address);
  // The list entry takes over both references, so nothing is unreferenced from here on.
  Urb& urb = urbs_[client].emplace_back(Urb{data, buffer, address, real_.now_ns()});
  start(urb);
  return 0;
}

void UsbDevfsModel::start(Urb& urb) {
  usbdevfs_urb& u = urb_of(urb.urb);
  uint8_t* bytes = urb.buffer->data;
  u.status = 0;
  u.actual_length = 0;
  if (u.type == USBDEVFS_URB_TYPE_CONTROL) {
    // The 16-bit setup fields are little-endian: bytes 0x34 0x12 give 0x1234.
    const Setup setup{bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] | (bytes[3] << 8)),
                      static_cast<uint16_t>(bytes[4] | (bytes[5] << 8)),
                      static_cast<uint16_t>(bytes[6] | (bytes[7] << 8))};
    const size_t room = static_cast<size_t>(u.buffer_length) - 8;
    const bool in = (setup.request_type & 0x80) != 0;
    std::vector<uint8_t> out;
    // Bounded by both lengths: a 12-byte buffer leaves room for 4, so a setup length of 6 still
    // sends 4.
    if (!in) out.assign(bytes + 8, bytes + 8 + std::min<size_t>(room, setup.length));
    std::vector<uint8_t> answer;
    const int result = chip_->control(setup, out, &answer);
    // A refused transfer is still a successful submit; the error reaches the programme in the
    // URB's status when reaped.
    if (result < 0) {
      u.status = result;
    } else if (in) {
      const size_t n = std::min(answer.size(), room);
      std::memcpy(bytes + 8, answer.data(), n);
      u.actual_length = static_cast<int>(n);
    } else {
      u.actual_length = static_cast<int>(out.size());
    }
    urb.done = true;
  } else if (u.endpoint == kBulkOut) {
    chip_->bulk_out(bytes, static_cast<size_t>(u.buffer_length), real_.now_ns());
    u.actual_length = u.buffer_length;
    urb.done = true;
  }
  // Checked after the transfer, so the one that trips the unplug is already done and keeps its own
  // result.
  if (chip_->engine().stopped()) unplug_in_flight();
}

// The bulk INs in flight, oldest first, as far as the chip answers them.
void UsbDevfsModel::finish_ins(int client) {
  for (Urb& urb : urbs_[client]) {
    if (urb.done) continue;
    usbdevfs_urb& u = urb_of(urb.urb);
    const auto answer =
        chip_->bulk_in(static_cast<size_t>(u.buffer_length), urb.asked_ns, real_.now_ns());
    // An unanswered IN holds back the later ones, so that data is handed out in the order asked
    // for.
    if (!answer) return;
    std::memcpy(urb.buffer->data, answer->data(), answer->size());
    u.actual_length = static_cast<int>(answer->size());
    urb.done = true;
  }
}

// usb_disconnect: every URB in flight ends with ESHUTDOWN, as the host
// controller flushes the endpoints; the device is gone.
void UsbDevfsModel::unplug_in_flight() {
  gone_ = true;
  // Dropping the claim makes held() false from here on.
  owner_ = -1;
  for (auto& [client, list] : urbs_) {
    for (Urb& urb : list) {
      if (urb.done) continue;
      urb_of(urb.urb).status = -ESHUTDOWN;
      urb.done = true;
    }
  }
}

// proc_reapurbnonblock: the oldest URB done; EAGAIN while none is, ENODEV
// once the device is gone and none is left.
int UsbDevfsModel::reap(int client, UMockdevIoctlData* arg) {
  // After an unplug the chip is no longer asked, but finished URBs can still be collected below.
  if (!gone_) finish_ins(client);
  std::list<Urb>& list = urbs_[client];
  for (auto it = list.begin(); it != list.end(); ++it) {
    // A finished URB may overtake a pending one: with an unanswered IN ahead of a bulk OUT, the
    // OUT is reaped first.
    if (!it->done) continue;
    GError* error = nullptr;
    UMockdevIoctlData* target = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &error);
    if (target == nullptr) {
      g_clear_error(&error);
      // The URB is still listed, so a later reap can return it.
      return -EFAULT;
    }
    // Must precede drop(), which gives up the entry's reference to the struct.
    umockdev_ioctl_data_set_ptr(target, 0, it->urb);
    g_object_unref(target);
    drop(*it);
    list.erase(it);
    return 0;
  }
  return gone_ ? -ENODEV : -EAGAIN;
}

// proc_unlinkurb: the URB ends with ENOENT, to be reaped as any other.
int UsbDevfsModel::discard(int client, unsigned long address) {
  for (Urb& urb : urbs_[client]) {
    if (urb.address != address) continue;
    // A finished URB keeps its result and can only be reaped.
    if (urb.done) return -EINVAL;
    urb_of(urb.urb).status = -ENOENT;
    urb.done = true;
    return 0;
  }
  return -EINVAL;
}

}  // namespace k55::standin
