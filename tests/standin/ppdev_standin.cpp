// ppdev-standin [--device /dev/parportN] -- PROGRAM ARGS...
//
// Runs PROGRAM with a stand-in for the kernel's ppdev driver in place: its
// open, flock, ioctl and close on the device reach a port model with the
// virtual pager on the far side of the cable (umockdev's preload library
// carries the calls here). The pager's memory and faults come from
// K55EEDI_PAGER and K55EEDI_PAGER_FAULT, and K55EEDI_TRACE records the
// pager's lines; PROGRAM gets K55EEDI_PORT set to the device. When PROGRAM has ended, says whether
// the port was released with its lines at rest, and exits with PROGRAM's status.
#include <glib-unix.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <umockdev.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/cable.h"
#include "link/link_setup.h"
#include "link/real_clock.h"
#include "link/vcd_trace.h"
#include "pager/memory_file.h"
#include "standin/cable_side.h"
#include "standin/ppdev_model.h"

namespace {

using namespace k55;

constexpr const char* kUsage = "usage: ppdev-standin [--device /dev/parportN] -- PROGRAM ARGS...";
constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr guint kVanishWaitMs = 2000;  // for the descriptors of a programme that just ended

struct Standin {
  std::string device;
  std::unique_ptr<RealClock> clock;
  std::unique_ptr<pager::FilePager> pager;
  std::unique_ptr<VcdTrace> trace;
  std::unique_ptr<standin::PagerCable> cable;
  std::unique_ptr<standin::PpdevModel> port;
  std::map<UMockdevIoctlClient*, int> clients;
  int next_client = 0;
  GMainLoop* loop = nullptr;
  GPid child = 0;
  std::optional<int> status;
};

gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const auto it = s.clients.find(client);
  if (it == s.clients.end()) return FALSE;
  const gulong request = umockdev_ioctl_client_get_request(client);
  const size_t len = _IOC_SIZE(request);
  UMockdevIoctlData* target = nullptr;
  if (len > 0) {
    GError* error = nullptr;
    target = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, len, &error);
    if (target == nullptr) {
      g_clear_error(&error);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return TRUE;
    }
  }
  const int result = s.port->ioctl(it->second, request, target ? target->data : nullptr, len);
  if (target) g_object_unref(target);
  umockdev_ioctl_client_complete(client, result < 0 ? -1 : result, result < 0 ? -result : 0);
  return TRUE;
}

// A descriptor's close shows as its connection going: umockdev tells it by
// the client's "connected" property.
void on_connection_change(UMockdevIoctlClient* client, GParamSpec*, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const auto it = s.clients.find(client);
  if (it == s.clients.end() || umockdev_ioctl_client_get_connected(client)) return;
  s.port->close(it->second);
  s.clients.erase(it);
  if (s.status && s.clients.empty()) g_main_loop_quit(s.loop);
}

void on_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const int id = s.next_client++;
  s.clients[client] = id;
  s.port->open(id);
  g_signal_connect(client, "notify::connected", G_CALLBACK(on_connection_change), data);
}

gboolean on_wait_over(gpointer data) {
  g_main_loop_quit(static_cast<Standin*>(data)->loop);
  return G_SOURCE_REMOVE;
}

void on_child_exit(GPid, gint status, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  s.status = status;
  if (s.clients.empty()) {
    g_main_loop_quit(s.loop);
  } else {
    g_timeout_add(kVanishWaitMs, on_wait_over, data);
  }
}

// SIGTERM, SIGHUP and SIGINT go on to PROGRAM, so that it ends the way it
// would without the stand-in, and the stand-in still reports what it left.
gboolean forward(Standin& s, int sig) {
  if (s.status) {
    g_main_loop_quit(s.loop);  // PROGRAM is gone: stop waiting for its descriptors
  } else {
    kill(s.child, sig);
  }
  return G_SOURCE_CONTINUE;
}
gboolean on_sigterm(gpointer data) {
  return forward(*static_cast<Standin*>(data), SIGTERM);
}
gboolean on_sighup(gpointer data) {
  return forward(*static_cast<Standin*>(data), SIGHUP);
}
gboolean on_sigint(gpointer data) {
  return forward(*static_cast<Standin*>(data), SIGINT);
}

bool open_pager(Standin& s, std::string* error) {
  std::string path;
  if (const char* p = std::getenv("K55EEDI_PAGER"); p && *p) path = p;
  if (path.empty()) path = default_pager_file([](const char* n) { return std::getenv(n); });
  const char* names = std::getenv("K55EEDI_PAGER_FAULT");
  std::string fault_error;
  const auto faults = pager::Faults::parse(names ? names : "", &fault_error);
  if (!faults) {
    *error = "K55EEDI_PAGER_FAULT: " + fault_error;
    return false;
  }
  s.clock = std::make_unique<RealClock>();
  s.pager = pager::FilePager::open(*s.clock, path, *faults, error);
  if (!s.pager) return false;
  pager::VirtualPager& pager = s.pager->pager();
  // The trace is the pager's, as without the stand-in; PROGRAM keeps none.
  if (const char* trace = std::getenv("K55EEDI_TRACE"); trace && *trace) {
    const LineLevels initial =
        levels_from_registers(pager.read_data(), pager.read_status(), pager.read_control());
    s.trace = VcdTrace::open(trace, initial, error);
    if (!s.trace) return false;
    pager.set_observer(s.trace.get());
    g_unsetenv("K55EEDI_TRACE");
  }
  s.cable = std::make_unique<standin::PagerCable>(pager);
  s.port = std::make_unique<standin::PpdevModel>(*s.cable);
  return true;
}

bool attach(Standin& s, UMockdevTestbed* bed, UMockdevIoctlBase* handler, std::string* error) {
  const std::string name = s.device.substr(5);
  const std::string record = "P: /devices/" + name + "\nN: " + name + "\nE: SUBSYSTEM=ppdev\n";
  GError* gerror = nullptr;
  if (umockdev_testbed_add_from_string(bed, record.c_str(), &gerror) &&
      umockdev_testbed_attach_ioctl(bed, s.device.c_str(), handler, &gerror)) {
    return true;
  }
  *error = s.device + ": " + gerror->message;
  g_clear_error(&gerror);
  return false;
}

void set_child_environment(const std::string& device) {
  std::string preload = kPreload;
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  g_setenv("LD_PRELOAD", preload.c_str(), TRUE);
  g_setenv("K55EEDI_PORT", device.c_str(), TRUE);
}

// What the port was left as: released, and each line the PC drives at rest.
void report_port(const Standin& s) {
  if (s.port->claimed()) {
    std::fprintf(stderr, "ppdev-standin: %s was left claimed\n", s.device.c_str());
    return;
  }
  std::string off;
  for (const RestLevel& r : kRestLevels) {
    const LineDef& def = cable_line(r.line);
    if (s.port->pin(def.pin) == r.level) continue;
    off += std::string(off.empty() ? "" : ", ") + def.name + (r.level ? " low" : " high");
  }
  if (off.empty()) {
    std::fprintf(stderr, "ppdev-standin: %s released, lines at rest\n", s.device.c_str());
  } else {
    std::fprintf(stderr, "ppdev-standin: %s released, lines not at rest: %s\n", s.device.c_str(),
                 off.c_str());
  }
}

// ... and what the pager saw.
void report(const Standin& s) {
  report_port(s);
  if (const uint32_t n = s.pager->pager().timing_violations(); n > 0) {
    std::fprintf(stderr, "ppdev-standin: %u timing violations on the cable\n", n);
  }
  if (!s.pager->save_error().empty()) {
    std::fprintf(stderr, "ppdev-standin: %s\n", s.pager->save_error().c_str());
  }
}

int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Standin s;
  s.device = "/dev/parport0";
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--device") {
    s.device = argv[i + 1];
    i += 2;
  }
  if (i + 1 >= argc || std::string(argv[i]) != "--") {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  if (s.device.rfind("/dev/", 0) != 0 || s.device.size() <= 5 ||
      s.device.find('/', 5) != std::string::npos) {
    std::fprintf(stderr, "ppdev-standin: %s: not a device name (use /dev/parportN)\n",
                 s.device.c_str());
    return 2;
  }
  std::string error;
  if (!open_pager(s, &error)) {
    std::fprintf(stderr, "ppdev-standin: %s\n", error.c_str());
    return 2;
  }
  UMockdevTestbed* bed = umockdev_testbed_new();
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(on_ioctl), &s);
  g_signal_connect(handler, "client-connected", G_CALLBACK(on_connected), &s);
  if (!attach(s, bed, handler, &error)) {
    std::fprintf(stderr, "ppdev-standin: %s\n", error.c_str());
    return 2;
  }
  set_child_environment(s.device);
  GError* gerror = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_CHILD_INHERITS_STDIN);
  if (!g_spawn_async(nullptr, argv + i + 1, nullptr, flags, nullptr, nullptr, &s.child, &gerror)) {
    std::fprintf(stderr, "ppdev-standin: %s: %s\n", argv[i + 1], gerror->message);
    g_clear_error(&gerror);
    return 127;
  }
  s.loop = g_main_loop_new(nullptr, FALSE);
  g_child_watch_add(s.child, on_child_exit, &s);
  g_unix_signal_add(SIGTERM, on_sigterm, &s);
  g_unix_signal_add(SIGHUP, on_sighup, &s);
  g_unix_signal_add(SIGINT, on_sigint, &s);
  g_main_loop_run(s.loop);
  report(s);
  g_main_loop_unref(s.loop);
  g_object_unref(handler);
  g_object_unref(bed);
  return exit_status(*s.status);
}
