// The parallel-port stand-in's preload library, loaded before umockdev's.
// umockdev answers every request on a device node it does not serve as if it
// knew none, which turns a virtual machine's KVM requests away: those go to
// the kernel itself. And umockdev shows its device node with the numbers 0:0;
// the port's node gets ppdev's major number and the port's minor, as the
// kernel shows it.
#include <dlfcn.h>
#include <linux/kvm.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Ioctl = int (*)(int, unsigned long, ...);
using Stat = int (*)(const char*, struct stat*);

constexpr unsigned kPpdevMajor = 99;

Ioctl next_ioctl() {
  static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  return next;
}

Stat next_stat() {
  static const Stat next = reinterpret_cast<Stat>(dlsym(RTLD_NEXT, "stat"));
  return next;
}

// The stand-in serves one device, the one it names in K55_STANDIN_DEVICE.
bool is_standin_device(const char* path) {
  const char* device = std::getenv("K55_STANDIN_DEVICE");
  return device != nullptr && std::strcmp(device, path) == 0;
}

unsigned port_number(const char* path) {
  const char* digits = std::strpbrk(path, "0123456789");
  return digits == nullptr ? 0 : static_cast<unsigned>(std::strtoul(digits, nullptr, 10));
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (_IOC_TYPE(request) == KVMIO) return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
  return next_ioctl()(fd, request, arg);
}

extern "C" int stat(const char* path, struct stat* st) {
  const int result = next_stat()(path, st);
  if (result == 0 && S_ISCHR(st->st_mode) && is_standin_device(path))
    st->st_rdev = makedev(kPpdevMajor, port_number(path));
  return result;
}
