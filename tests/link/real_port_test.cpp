// What can be tried of the real port and the real clock without hardware.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "link/ppdev_port.h"
#include "link/real_clock.h"

namespace k55 {
namespace {

// Reads the system clock without going through RealClock, so that clock's own account of the time
// is checked against a second one. The seconds are widened to 64 bits before the multiplication: 2
// s and 5 ns become 2000000005.
uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + ts.tv_nsec;
}

// Spun, slept and mixed waits alike: never shorter than the count.
TEST(RealClock, NeverReturnsSooner) {
  RealClock clock;
  for (uint32_t counts : {0u, 1u, 49u, 78u, 1193u, 11931u}) {
    for (int i = 0; i < 5; ++i) {
      // Both start readings come before the delay and both end readings after it, so each span
      // encloses the whole wait. There is no upper limit, because the scheduler may hold the
      // process back for any length of time.
      const uint64_t t0 = monotonic_ns();
      const uint64_t n0 = clock.now_ns();
      clock.delay(counts);
      EXPECT_GE(monotonic_ns() - t0, counts_to_ns(counts)) << counts;
      EXPECT_GE(clock.now_ns() - n0, counts_to_ns(counts)) << counts;
    }
  }
}

std::string open_error(const std::string& path) {
  std::string error;
  auto port = PpdevPort::open(path, &error);
  EXPECT_FALSE(port) << path;
  return error;
}

// Makes an empty regular file and closes it at once, so no descriptor is left on it. The process
// id keeps test programmes running side by side apart, but a second call in one process gives the
// same path: each test removes the file when done.
std::string temp_file() {
  const std::string path = ::testing::TempDir() + "not-a-port-" + std::to_string(getpid());
  close(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
  return path;
}

TEST(PpdevPort, MissingDeviceIsNamed) {
  const std::string error = open_error("/dev/parport-none-here");
  EXPECT_EQ(error.find("/dev/parport-none-here: no such device"), 0u) << error;
  EXPECT_NE(error.find("ppdev"), std::string::npos) << error;
}

TEST(PpdevPort, FileThatIsNoPortIsNamed) {
  const std::string path = temp_file();
  const std::string error = open_error(path);
  EXPECT_EQ(error, path + ": not a parallel port device (use /dev/parportN)");
  std::remove(path.c_str());
}

// Whatever is named, it is told at once: a folder, a FIFO, a terminal.
TEST(PpdevPort, AnythingButAPortIsNamedWithoutWaiting) {
  const std::string fifo = ::testing::TempDir() + "fifo-" + std::to_string(getpid());
  // Opening a FIFO for reading or for writing alone waits for the other end, so such an open would
  // hang here instead of failing. mkfifo refuses a name that exists, which is why the FIFO is
  // removed at the end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/tmp"), fifo, std::string("/dev/tty")}) {
    EXPECT_EQ(open_error(path), path + ": not a parallel port device (use /dev/parportN)");
  }
  std::remove(fifo.c_str());
}

// What is no port is never opened: neither written, nor locked. (A second
// programme on a real port is told it is in use: the stand-in's tests.)
TEST(PpdevPort, WhatIsNoPortIsNotOpened) {
  const std::string path = temp_file();
  const int holder = ::open(path.c_str(), O_RDWR);
  // flock locks belong to the open file description, so even a second open in this same process
  // would clash with the holder's. LOCK_NB turns a clash here into a failure instead of a wait.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch is set after the holder's own open, which would otherwise be queued as an event.
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
  EXPECT_EQ(open_error(path), path + ": not a parallel port device (use /dev/parportN)");
  char events[256];
  // IN_NONBLOCK makes a read of an empty queue return -1 at once; a positive count means an open
  // was seen.
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the file was opened";
  close(watch);
  close(holder);
  std::remove(path.c_str());
}

// A USB printer cable, named or lying where the port is missing, is told
// for what it is, by its device numbers, and never opened.
TEST(PpdevPort, AUsbPrinterCableIsNamedWithTheCablesThatCanDoTheJob) {
  const std::filesystem::path dev = ::testing::TempDir() + "dev-" + std::to_string(getpid());
  std::filesystem::create_directories(dev / "usb");
  const std::string lp0 = (dev / "usb" / "lp0").string();
  const std::string other = (dev / "usb" / "lp1").string();
  if (mknod(lp0.c_str(), S_IFCHR | 0600, makedev(180, 0)) != 0) {
    std::filesystem::remove_all(dev);
    GTEST_SKIP() << "no device nodes can be made here: " << std::strerror(errno);
  }
  // Both nodes are character devices in one folder with like names, so the numbers, 180:0 against
  // 1:3, are what tells them apart.
  ASSERT_EQ(mknod(other.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);  // not usblp's
  const std::string named = open_error(lp0);
  EXPECT_EQ(named.find(lp0 + " is a USB printer cable (usblp)"), 0u) << named;
  for (const char* says :
       {"cannot move single lines", "K55EEDI_PORT=/dev/gpiochipN", "K55EEDI_PORT=ftdi"}) {
    EXPECT_NE(named.find(says), std::string::npos) << says << ": " << named;
  }
  EXPECT_EQ(named.find("modprobe"), std::string::npos) << named;
  // This node is never created: the answer has to come from looking beside the missing path, where
  // usb/lp0 lies.
  const std::string port = (dev / "parport0").string();
  const std::string beside = open_error(port);
  EXPECT_EQ(beside.find(port + ": no such device; " + lp0 + " is a USB printer cable"), 0u)
      << beside;
  EXPECT_EQ(open_error(other), other + ": not a parallel port device (use /dev/parportN)");
  // lp1 is still there, so the return of the modprobe advice also shows that a node with other
  // numbers is not taken for a printer cable.
  std::filesystem::remove(lp0);
  EXPECT_NE(open_error(port).find("modprobe -a parport_pc ppdev"), std::string::npos);
  std::filesystem::remove_all(dev);
}

// The failures no test machine can provoke, by their error numbers.
TEST(PpdevPort, MessagesSayWhatIsWrong) {
  // The step counts as much as the error number: ENXIO means no device at open, but another
  // programme holding the port at shared_claim.
  struct Case {
    OpenStep step;
    int err;
    const char* says;
  };
  const Case cases[] = {
      {OpenStep::open, ENOENT, "no such device"},
      {OpenStep::open, ENODEV, "no such device"},
      {OpenStep::open, ENXIO, "no such device"},
      {OpenStep::open, EACCES, "no permission (join group lp"},
      {OpenStep::open, EPERM, "no permission (join group lp"},
      {OpenStep::lock, EWOULDBLOCK, "port in use"},
      {OpenStep::exclusive, ENOTTY, "not a parallel port device"},
      {OpenStep::claim, EINTR, "cannot claim ("},
      {OpenStep::shared_claim, ENXIO, "another programme has the port to itself"},
      {OpenStep::open, EIO, "cannot open ("},
      {OpenStep::direction, EIO, "cannot set the data lines to output ("},
  };
  for (const Case& c : cases) {
    const std::string message = port_open_message("/dev/parport0", c.step, c.err);
    EXPECT_EQ(message.find(std::string("/dev/parport0: ") + c.says), 0u) << message;
  }
}

// The kernel's view of the port by the device's minor number; /dev/null
// (1:3) stands for /dev/parport3.
TEST(PpdevPort, DriverStateNamesTheModesAndTheOtherDrivers) {
  const std::string root = ::testing::TempDir() + "parport-proc-" + std::to_string(getpid());
  EXPECT_FALSE(port_driver_state("/dev/null", root).known) << "nothing shown";
  std::filesystem::create_directories(root + "/parport3/devices");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // state is read. The line end written here must not appear in modes.
  std::ofstream(root + "/parport3/modes") << "PCSPP,TRISTATE,EPP\n";
  for (const char* name : {"active", "ppdev3", "lp"})
    std::ofstream(root + "/parport3/devices/" + name);
  const PortDriverState state = port_driver_state("/dev/null", root);
  EXPECT_TRUE(state.known);
  EXPECT_EQ(state.modes, "PCSPP,TRISTATE,EPP");
  EXPECT_EQ(state.others, std::vector<std::string>{"lp"})
      << "neither the holder's name nor ppdev's own";
  std::filesystem::remove_all(root);
}

// What a waiting claim tells of the holder the kernel names in devices/active.
TEST(PpdevPort, AWaitingClaimNamesTheHolderTheKernelShows) {
  const std::string root = ::testing::TempDir() + "parport-active-" + std::to_string(getpid());
  EXPECT_EQ(port_holder("/dev/null", root), "") << "nothing shown";
  EXPECT_EQ(port_holder(root, root), "") << "not a device";
  std::filesystem::create_directories(root + "/parport3/devices");
  std::ofstream(root + "/parport3/devices/active") << "lp\n";
  EXPECT_EQ(port_holder("/dev/null", root), "lp");
  std::filesystem::remove_all(root);
  struct Case {
    const char* holder;
    const char* says;
  };
  // A driver's name is passed on as it is. A ppdev name tells only that some programme holds the
  // port through that driver, so it is reworded; with no name even that much is unknown.
  const Case cases[] = {
      {"lp", "lp has it"},
      {"ppdev0", "another programme has it"},
      {"", "another programme or driver has it"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(claim_wait_notice("/dev/parport0", c.holder),
              std::string("waiting for /dev/parport0: ") + c.says + "; Ctrl+C to give up");
  }
}

// There is nothing to expect but the return: the call must neither crash nor hang in a process
// where no port has been opened.
TEST(PpdevPort, EmergencyRestWithoutAPortDoesNothing) {
  link_emergency_rest();
}

}  // namespace
}  // namespace k55
