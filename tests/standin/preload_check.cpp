// Loaded into the programme with umockdev's preload library. Where the loader
// left umockdev's library out of this programme (one it cannot load it into),
// the programme would go on to the real device and fail there for reasons of
// its own: it stops before it starts, naming the library and its package.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void require_umockdev() {
  const char* lib = std::getenv("K55EEDI_UMOCKDEV_PRELOAD");
  if (lib == nullptr || dlopen(lib, RTLD_NOW | RTLD_NOLOAD) != nullptr) return;
  std::fprintf(stderr,
               "%s did not load into this programme, which the stand-in therefore stops "
               "(the library comes with the Debian package umockdev)\n",
               lib);
  _exit(2);
}

}  // namespace
