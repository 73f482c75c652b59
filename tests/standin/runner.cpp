#include "standin/runner.h"

#include <dlfcn.h>
#include <glib-unix.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "app/link_setup.h"
#include "link/cable.h"
#include "link/real_clock.h"
#include "link/vcd_trace.h"
#include "pager/memory_file.h"

namespace k55::standin {

namespace {

// umockdev's preload library, by name for the loader or by path; the
// environment may name another build of it.
constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kPreloadVariable = "K55EEDI_UMOCKDEV_PRELOAD";
constexpr const char* kPreloadPackage = "umockdev";
constexpr guint kVanishWaitMs = 2000;  // for the descriptors of a programme that just ended
constexpr guint kPollMs = 10;

struct Standin {
  explicit Standin(const StandinKind& k) : kind(k), device(k.device) {}
  const StandinKind& kind;
  Options options;
  std::string device;
  std::unique_ptr<RealClock> real_clock;
  Clock* clock = nullptr;  // the pager's: real time or the device's own
  std::unique_ptr<pager::FilePager> pager;
  std::unique_ptr<VcdTrace> trace;
  std::unique_ptr<PagerCable> cable;
  std::unique_ptr<DeviceModel> port;
  std::map<UMockdevIoctlClient*, int> clients;
  std::map<int, UMockdevIoctlClient*> waiting;  // requests not answered yet, by client
  std::string root;                             // the testbed's, where the device's /proc files are
  std::map<std::string, std::string> shown;     // those files, as last written
  int next_client = 0;
  GMainLoop* loop = nullptr;
  GPid child = 0;
  std::optional<int> status;
  // The pager's count of timing violations when it was put on the cable,
  // the count before the port was first claimed (with --control: before the
  // first pager was put on in place of the one at start, the virtual
  // machine's claim being no programme's), which is the driver's own work on
  // the lines, and the pager's count from when it was claimed or put on.
  uint32_t violations_at_start = 0;
  std::optional<uint32_t> violations_before_claim;
  uint32_t violations_at_claim = 0;
  // --control: the socket's folder, the listening socket, the one
  // connection, its unfinished line, and the name of the pager on the cable.
  std::string control_dir;
  int control_listen = -1;
  int control_fd = -1;
  std::string control_line;
  std::string pager_name;
  // umockdev answers the programme's descriptors on its worker thread,
  // while the child, the poll, the signals and --control come on the main
  // loop: each of them holds this while it looks at the port or the pager.
  std::recursive_mutex lock;
};

uint32_t violations(const Standin& s) {
  return s.pager->pager().timing_violations();
}

void note_claim(Standin& s) {
  if (s.violations_before_claim || !s.port->held() || s.control_listen >= 0) return;
  s.violations_before_claim = violations(s) - s.violations_at_start;
  s.violations_at_claim = violations(s);
}

// The device's /proc files as the model has them now, each replaced whole,
// so that a reader never sees one half written.
void show_proc(Standin& s) {
  for (const auto& [path, text] : s.port->proc_files(s.device)) {
    if (s.shown[path] == text) continue;
    const std::filesystem::path file = s.root + path;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::string next = file.string() + ".new";
    std::ofstream(next) << text;
    std::filesystem::rename(next, file, error);
    s.shown[path] = text;
  }
}

// The requests that waited and have now been granted.
void answer_waiting(Standin& s) {
  for (const int id : s.port->take_answered()) {
    const auto it = s.waiting.find(id);
    if (it == s.waiting.end()) continue;
    umockdev_ioctl_client_complete(it->second, 0, 0);
    g_object_unref(it->second);
    s.waiting.erase(it);
  }
}

// A descriptor's close shows as its connection going. umockdev 0.17 lets
// the client's "connected" property fall without notice, so every client is
// looked at a few times a second, and before each new descriptor and each
// request, so that what a programme that has ended held is let go before
// another asks; each is held until it has gone.
void sweep(Standin& s) {
  for (auto it = s.clients.begin(); it != s.clients.end();) {
    if (umockdev_ioctl_client_get_connected(it->first)) {
      ++it;
      continue;
    }
    s.port->close(it->second);
    if (const auto w = s.waiting.find(it->second); w != s.waiting.end()) {
      g_object_unref(w->second);
      s.waiting.erase(w);
    }
    g_object_unref(it->first);
    it = s.clients.erase(it);
  }
  answer_waiting(s);
  show_proc(s);
}

gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const std::lock_guard<std::recursive_mutex> hold(s.lock);
  sweep(s);
  const auto it = s.clients.find(client);
  if (it == s.clients.end()) return FALSE;
  if (s.port->ioctl_client(it->second, client)) {
    note_claim(s);
    show_proc(s);
    return TRUE;
  }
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
  note_claim(s);
  if (result == DeviceModel::kWaits) {
    s.waiting[it->second] = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
  } else {
    umockdev_ioctl_client_complete(client, result < 0 ? -1 : result, result < 0 ? -result : 0);
  }
  answer_waiting(s);
  show_proc(s);
  return TRUE;
}

gboolean on_poll(gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const std::lock_guard<std::recursive_mutex> hold(s.lock);
  sweep(s);
  if (s.status && s.clients.empty()) g_main_loop_quit(s.loop);
  return G_SOURCE_CONTINUE;
}

void on_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const std::lock_guard<std::recursive_mutex> hold(s.lock);
  sweep(s);
  const int id = s.next_client++;
  s.clients[static_cast<UMockdevIoctlClient*>(g_object_ref(client))] = id;
  s.port->open(id);
}

gboolean on_wait_over(gpointer data) {
  g_main_loop_quit(static_cast<Standin*>(data)->loop);
  return G_SOURCE_REMOVE;
}

void on_child_exit(GPid, gint status, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const std::lock_guard<std::recursive_mutex> hold(s.lock);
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
  const std::lock_guard<std::recursive_mutex> hold(s.lock);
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

// The pager with its memory in `path` and `fault_names`, its trace (when
// `trace` is not empty) starting from the levels on the lines.
bool put_pager(Standin& s, const std::string& path, const char* fault_names,
               const std::string& trace, std::string* error) {
  std::string fault_error;
  const auto faults = pager::Faults::parse(fault_names, &fault_error);
  if (!faults) {
    *error = "K55EEDI_PAGER_FAULT: " + fault_error;
    return false;
  }
  auto file = pager::FilePager::open(*s.clock, path, *faults, error);
  if (!file) return false;
  pager::VirtualPager& pager = file->pager();
  // The device first: the levels it puts on the lines are where the trace starts.
  if (s.cable) {
    s.cable->attach(pager);
  } else {
    s.cable = std::make_unique<PagerCable>(pager);
    if (s.options.count("--no-pager") != 0) s.cable->unplug();
    s.port = s.kind.make(*s.cable, s.options, error);
    if (!s.port) return false;
  }
  if (s.pager) s.pager->pager().set_observer(nullptr);
  s.trace.reset();
  s.pager = std::move(file);
  // Those levels are there before PROGRAM: no part of its timing.
  s.violations_at_start = pager.timing_violations();
  if (!trace.empty()) {
    s.trace = VcdTrace::open(trace, levels_of(pager), error);
    if (!s.trace) return false;
    pager.set_observer(s.trace.get());
  }
  return true;
}

bool open_pager(Standin& s, std::string* error) {
  std::string path;
  if (const char* p = std::getenv("K55EEDI_PAGER"); p && *p) path = p;
  if (path.empty()) path = default_pager_file([](const char* n) { return std::getenv(n); });
  const char* names = std::getenv("K55EEDI_PAGER_FAULT");
  if (s.kind.clock) {
    s.clock = s.kind.clock;
  } else {
    s.real_clock = std::make_unique<RealClock>();
    s.clock = s.real_clock.get();
  }
  // The trace is the pager's, as without the stand-in; PROGRAM keeps none.
  const char* trace = std::getenv("K55EEDI_TRACE");
  if (!put_pager(s, path, names ? names : "", trace ? trace : "", error)) return false;
  g_unsetenv("K55EEDI_TRACE");
  return true;
}

bool attach(Standin& s, UMockdevTestbed* bed, UMockdevIoctlBase* handler, std::string* error) {
  const std::string name = s.device.substr(5);
  const std::string record = s.kind.record ? s.kind.record(s.device)
                                           : "P: /devices/" + name + "\nN: " + name +
                                                 "\nE: SUBSYSTEM=" + s.kind.subsystem + "\n";
  GError* gerror = nullptr;
  if (umockdev_testbed_add_from_string(bed, record.c_str(), &gerror) &&
      umockdev_testbed_attach_ioctl(bed, s.device.c_str(), handler, &gerror)) {
    return true;
  }
  *error = s.device + ": " + gerror->message;
  g_clear_error(&gerror);
  return false;
}

std::string umockdev_preload() {
  const char* lib = std::getenv(kPreloadVariable);
  return lib && *lib ? lib : kPreload;
}

// Whether the loader finds LIB and loads it; *error says why not. Tried in
// a child of its own, so that the stand-in's own calls stay unwrapped.
bool loads(const std::string& lib, std::string* error) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    if (dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr) _exit(0);
    const char* why = dlerror();
    const ssize_t ignored = write(pipe_fds[1], why, std::strlen(why));
    static_cast<void>(ignored);
    _exit(1);
  }
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  std::string why;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) why.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return true;
  }
  *error = why.empty() ? lib + ": the loader gave no reason" : why;
  return false;
}

void set_child_environment(const StandinKind& kind, const std::string& device,
                           const std::string& umockdev) {
  const std::string port = kind.port ? kind.port : device;
  std::string preload = umockdev;
  if (!kind.preload.empty()) preload = kind.preload + ":" + preload;
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  g_setenv("LD_PRELOAD", preload.c_str(), TRUE);
  g_setenv(kPreloadVariable, umockdev.c_str(), TRUE);
  g_setenv("K55EEDI_PORT", port.c_str(), TRUE);
  // For a preload library, whatever K55EEDI_PORT the programme is then given.
  g_setenv("K55_STANDIN_DEVICE", device.c_str(), TRUE);
}

// Whether each line the PC drives is at rest: empty, or the lines that are not.
std::string lines_off_rest(const Standin& s) {
  std::string off;
  for (const LineLevel& r : kRestLevels) {
    const LineDef& def = line_def(r.line);
    if (s.port->driven(def.pin) == r.level) continue;
    off += std::string(off.empty() ? "" : ", ") + def.name + (r.level ? " low" : " high");
  }
  return off;
}

// What the port was left as: released, and each line the PC drives at rest.
void report_port(const Standin& s) {
  const char* name = s.kind.name;
  if (!s.port->taken()) return;
  if (s.port->held()) {
    std::fprintf(stderr, "%s: %s was left %s\n", name, s.device.c_str(), s.kind.held);
    return;
  }
  if (const std::string off = lines_off_rest(s); off.empty()) {
    std::fprintf(stderr, "%s: %s released, lines at rest\n", name, s.device.c_str());
  } else {
    std::fprintf(stderr, "%s: %s released, lines not at rest: %s\n", name, s.device.c_str(),
                 off.c_str());
  }
}

// ... and what the pager saw, before the port was claimed and after.
void report(const Standin& s) {
  report_port(s);
  const uint32_t before = s.violations_before_claim.value_or(violations(s) - s.violations_at_start);
  if (before > 0) {
    std::fprintf(stderr, "%s: %u timing violations on the cable before the port was claimed\n",
                 s.kind.name, before);
  }
  if (const uint32_t n = s.violations_before_claim ? violations(s) - s.violations_at_claim : 0;
      n > 0) {
    std::fprintf(stderr, "%s: %u timing violations on the cable while it was claimed\n",
                 s.kind.name, n);
  }
  if (const std::string error = s.pager->take_store_error(); !error.empty()) {
    std::fprintf(stderr, "%s: %s\n", s.kind.name, error.c_str());
  }
}

// --control SOCKET: a virtual machine's serial line (QEMU's "-chardev
// socket,path=SOCKET") on which the programme inside it asks, a line each,
// for what an operator does between runs; each is answered "ok" or
// "error: ...". The names are of files in SOCKET's folder.
//   pager NAME FAULTS   puts a pager on the cable with its memory in NAME.bin,
//                       FAULTS ("-" for none) and its trace in NAME.vcd
//   end                 writes NAME.report: the lines at rest or not, and the
//                       timing violations since the pager was put on
// and what the device model takes of its own (UsbDevfsModel: unplug).
std::string control_command(Standin& s, const std::string& line) {
  std::istringstream words(line);
  std::string command, name, faults;
  words >> command >> name >> faults;
  if (command == "pager" && !name.empty() && !faults.empty()) {
    if (!s.violations_before_claim)
      s.violations_before_claim = violations(s) - s.violations_at_start;
    const std::string base = s.control_dir + "/" + name;
    std::string error;
    if (!put_pager(s, base + ".bin", faults == "-" ? "" : faults.c_str(), base + ".vcd", &error))
      return "error: " + error;
    s.pager_name = name;
    s.violations_at_claim = s.violations_at_start;
    return "ok";
  }
  if (command == "end" && !s.pager_name.empty()) {
    std::ofstream out(s.control_dir + "/" + s.pager_name + ".report");
    const std::string off = lines_off_rest(s);
    out << (off.empty() ? "lines at rest" : "lines not at rest: " + off) << "\n"
        << violations(s) - s.violations_at_start << " timing violations\n"
        << s.pager->take_store_error() << "\n";
    s.pager->pager().set_observer(nullptr);  // what comes after is no part of this pager's run
    s.trace.reset();
    return out ? "ok" : "error: cannot write " + s.pager_name + ".report";
  }
  if (std::string reply; s.port->control(line, &reply)) return reply;
  return "error: not understood: " + line;
}

gboolean on_control(gint fd, GIOCondition, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const std::lock_guard<std::recursive_mutex> hold(s.lock);
  char chunk[256];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n <= 0) {
    close(fd);
    s.control_fd = -1;
    return G_SOURCE_REMOVE;
  }
  s.control_line.append(chunk, static_cast<size_t>(n));
  for (size_t end; (end = s.control_line.find_first_of("\r\n")) != std::string::npos;) {
    const std::string line = s.control_line.substr(0, end);
    s.control_line.erase(0, end + 1);
    if (line.empty()) continue;
    const std::string reply = control_command(s, line) + "\n";
    if (write(fd, reply.data(), reply.size()) < 0) return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_control_connect(gint fd, GIOCondition, gpointer data) {
  Standin& s = *static_cast<Standin*>(data);
  const int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (conn >= 0 && s.control_fd < 0) {
    s.control_fd = conn;
    g_unix_fd_add(conn, G_IO_IN, on_control, data);
  } else if (conn >= 0) {
    close(conn);  // one virtual machine, one line
  }
  return G_SOURCE_CONTINUE;
}

bool listen_control(Standin& s, const std::string& path, std::string* error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    *error = path + ": name too long for a socket";
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  s.control_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s.control_listen < 0 ||
      bind(s.control_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(s.control_listen, 1) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  const size_t slash = path.rfind('/');
  s.control_dir = slash == std::string::npos ? "." : path.substr(0, slash);
  g_unix_fd_add(s.control_listen, G_IO_IN, on_control_connect, &s);
  return true;
}

int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Options up to "--"; the index of "--", or 0 when the command line does not fit.
int parse_options(Standin& s, int argc, char** argv) {
  int i = 1;
  while (i + 1 < argc && std::string(argv[i]) != "--") {
    const std::string option = argv[i];
    if (option == "--no-pager") {
      s.options[option] = "";
      ++i;
      continue;
    }
    if (option == "--device") {
      s.device = argv[i + 1];
    } else if (option == "--control" ||
               std::any_of(s.kind.options.begin(), s.kind.options.end(),
                           [&option](const OptionDef& o) { return option == o.name; })) {
      s.options[option] = argv[i + 1];
    } else {
      return 0;
    }
    i += 2;
  }
  return i + 1 < argc && std::string(argv[i]) == "--" ? i : 0;
}

}  // namespace

int run_standin(const StandinKind& kind, int argc, char** argv) {
  Standin s(kind);
  const int i = parse_options(s, argc, argv);
  if (i == 0) {
    std::string own;
    for (const OptionDef& o : kind.options) own += std::string(" [") + o.name + " " + o.value + "]";
    std::fprintf(stderr,
                 "usage: %s [--device %s] [--control SOCKET] [--no-pager]%s -- PROGRAM ARGS...\n",
                 kind.name, kind.device_form, own.c_str());
    return 2;
  }
  if (s.device.rfind("/dev/", 0) != 0 || s.device.size() <= 5 ||
      (!kind.record && s.device.find('/', 5) != std::string::npos)) {
    std::fprintf(stderr, "%s: %s: not a device name (use %s)\n", kind.name, s.device.c_str(),
                 kind.device_form);
    return 2;
  }
  // Without umockdev's library the programme would reach the real device.
  std::string error;
  const std::string umockdev = umockdev_preload();
  if (!loads(umockdev, &error)) {
    std::fprintf(stderr, "%s: %s\n%s: install the Debian package %s\n", kind.name, error.c_str(),
                 kind.name, kPreloadPackage);
    return 2;
  }
  if (!open_pager(s, &error)) {
    std::fprintf(stderr, "%s: %s\n", kind.name, error.c_str());
    return 2;
  }
  UMockdevTestbed* bed = umockdev_testbed_new();
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(on_ioctl), &s);
  g_signal_connect(handler, "client-connected", G_CALLBACK(on_connected), &s);
  if (!attach(s, bed, handler, &error)) {
    std::fprintf(stderr, "%s: %s\n", kind.name, error.c_str());
    return 2;
  }
  s.root = umockdev_testbed_get_root_dir(bed);
  show_proc(s);
  if (const auto control = s.options.find("--control");
      control != s.options.end() && !listen_control(s, control->second, &error)) {
    std::fprintf(stderr, "%s: --control %s\n", kind.name, error.c_str());
    return 2;
  }
  set_child_environment(kind, s.device, umockdev);
  GError* gerror = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_CHILD_INHERITS_STDIN);
  if (!g_spawn_async(nullptr, argv + i + 1, nullptr, flags, nullptr, nullptr, &s.child, &gerror)) {
    std::fprintf(stderr, "%s: %s: %s\n", kind.name, argv[i + 1], gerror->message);
    g_clear_error(&gerror);
    return 127;
  }
  s.loop = g_main_loop_new(nullptr, FALSE);
  g_child_watch_add(s.child, on_child_exit, &s);
  g_timeout_add(kPollMs, on_poll, &s);
  g_unix_signal_add(SIGTERM, on_sigterm, &s);
  g_unix_signal_add(SIGHUP, on_sighup, &s);
  g_unix_signal_add(SIGINT, on_sigint, &s);
  g_main_loop_run(s.loop);
  {
    const std::lock_guard<std::recursive_mutex> hold(s.lock);
    report(s);
  }
  g_main_loop_unref(s.loop);
  g_object_unref(handler);
  g_object_unref(bed);
  return exit_status(*s.status);
}

}  // namespace k55::standin
