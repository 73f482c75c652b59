// The GPIO stand-in's preload library, loaded before umockdev's: after a line
// request that the stand-in granted, it opens the device once more (through
// umockdev, so the stand-in sees a descriptor of its own), tells the stand-in
// which request that descriptor stands for, and hands it to the programme as
// the kernel would hand the request's descriptor. It also holds the check
// that umockdev's library loaded beside it (preload_check.cpp).
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "standin/gpio_model.h"

namespace {

using Ioctl = int (*)(int, unsigned long, ...);

Ioctl next_ioctl() {
  static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  return next;
}

// The stand-in serves one device, the one it names in K55_STANDIN_DEVICE.
int adopt(gpio_v2_line_request* req) {
  const char* device = std::getenv("K55_STANDIN_DEVICE");
  const int fd = device == nullptr ? -1 : open(device, O_RDWR | O_CLOEXEC);
  int32_t id = req->fd;
  if (fd < 0 || next_ioctl()(fd, k55::standin::kAdoptRequest, &id) != 0) {
    if (fd >= 0) close(fd);
    errno = EIO;
    return -1;
  }
  req->fd = fd;
  return 0;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  const int result = next_ioctl()(fd, request, arg);
  if (request != GPIO_V2_GET_LINE_IOCTL || result != 0) return result;
  return adopt(static_cast<gpio_v2_line_request*>(arg));
}
