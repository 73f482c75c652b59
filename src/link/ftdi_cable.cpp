#include "link/ftdi_cable.h"

#include <ftdi.h>
#include <libusb.h>

#include <cstdio>

#include "link/ftdi_wiring.h"
#include "link/real_clock.h"

namespace k55 {

namespace {

constexpr const char* kPrefix = "ftdi";

// The MPSSE commands used (FTDI's AN_108).
constexpr uint8_t kSetLow = 0x80;
constexpr uint8_t kReadLow = 0x81;
constexpr uint8_t kSetHigh = 0x82;
constexpr uint8_t kReadHigh = 0x83;
constexpr uint8_t kLoopbackOff = 0x85;
constexpr uint8_t kDivisor = 0x86;
constexpr uint8_t kSendImmediate = 0x87;
constexpr uint8_t kDivideBy5Off = 0x8A;
constexpr uint8_t kThreePhaseOff = 0x8D;
constexpr uint8_t kClockBits = 0x8E;
constexpr uint8_t kClockBytes = 0x8F;
constexpr uint8_t kAdaptiveOff = 0x97;
// A command the engine does not know: it answers 0xFA and the byte, which
// shows that the engine runs and that nothing older is left in its answers.
constexpr uint8_t kBogus = 0xAA;
constexpr uint8_t kBadCommand = 0xFA;

// 60 MHz undivided, divisor 0: the clock-only commands run at 30 MHz, a
// wait is timed to 33 ns.
constexpr uint64_t kClockHz = 30'000'000;
constexpr size_t kMaxClockBytes = 65536;  // what one 0x8F counts at most, in bytes of 8 clocks
constexpr unsigned char kLatencyTimerMs = 1;
constexpr int kChunk = 65536;
// A queue grown this long goes to the chip without waiting for a read.
constexpr size_t kQueueLimit = 60000;
constexpr int kEmptyReadsAllowed = 2000;  // of the latency timer's 1 ms each

std::string list_of(const std::vector<FtdiBoard>& found) {
  std::string text;
  for (const FtdiBoard& b : found) text += std::string(text.empty() ? "" : "; ") + b.text();
  return text;
}

}  // namespace

std::string FtdiBoard::node() const {
  char text[32];
  std::snprintf(text, sizeof text, "/dev/bus/usb/%03d/%03d", bus, address);
  return text;
}

std::string FtdiBoard::text() const {
  return "FT232H " + (serial.empty() ? std::string("(serial unreadable)") : serial) + " on USB " +
         path;
}

bool names_ftdi(const std::string& port) {
  return port == kPrefix || port.rfind(std::string(kPrefix) + ":", 0) == 0;
}

const FtdiBoard* choose_ftdi_board(const std::vector<FtdiBoard>& found, const std::string& port,
                                   std::string* error) {
  const std::string serial = port.size() > 5 ? port.substr(5) : std::string();
  if (port.size() > 4 && serial.empty()) {
    *error = port + ": give the board's serial after \"ftdi:\", or use ftdi alone";
    return nullptr;
  }
  if (found.empty()) {
    *error = "no FT232H on the USB (vendor 0403, product 6014)";
    return nullptr;
  }
  if (serial.empty()) {
    if (found.size() == 1) return &found[0];
    *error = std::to_string(found.size()) + " FT232H boards on the USB: " + list_of(found) +
             "; choose one with K55EEDI_PORT=ftdi:SERIAL";
    return nullptr;
  }
  const FtdiBoard* chosen = nullptr;
  for (const FtdiBoard& b : found) {
    if (b.serial != serial) continue;
    if (chosen != nullptr) {
      *error = "two FT232H boards have the serial " + serial + ": " + list_of(found);
      return nullptr;
    }
    chosen = &b;
  }
  if (chosen == nullptr)
    *error = "no FT232H with the serial " + serial + " (found: " + list_of(found) + ")";
  return chosen;
}

std::string ftdi_open_message(const FtdiBoard& board, int code) {
  const std::string what = board.text() + " (" + board.node() + ")";
  switch (code) {
    case LIBUSB_ERROR_ACCESS:
      return what + ": permission denied: the udev rule " + kFtdiUdevRule +
             " gives the seated user the board; install it (make install, or the k55eedi "
             "package) and plug the board in again";
    case LIBUSB_ERROR_BUSY:
      return what + ": another programme holds the board";
    case LIBUSB_ERROR_NO_DEVICE:
      return what + ": the board was unplugged";
  }
  return what + ": " + libusb_strerror(code);
}

// The chip and what is queued for it.
class FtdiQueue {
 public:
  FtdiQueue(ftdi_context* ctx, FtdiBoard board, const GpioWiring& wiring)
      : ctx_(ctx), board_(std::move(board)), wiring_(wiring) {}
  ~FtdiQueue();

  bool start(std::string* error);
  void set(Line line, bool level);
  void set_lines(std::span<const LineLevel> levels);
  bool get(Line line);
  void delay(uint32_t counts);
  uint64_t now_ns() const { return std::max(real_.now_ns(), scheduled_ns_); }
  void sync();
  const FtdiBoard& board() const { return board_; }
  uint64_t round_trips() const { return round_trips_; }

 private:
  uint32_t pin(int wire) const { return wiring_.lines[wire]; }
  // The level and direction a driven wire puts in its byte.
  void place(int wire, bool level);
  void queue_byte(int byte);
  void send();
  std::vector<uint8_t> exchange(size_t answers);
  [[noreturn]] void fail(const char* what);

  ftdi_context* ctx_;
  FtdiBoard board_;
  GpioWiring wiring_;
  RealClock real_;
  uint64_t scheduled_ns_ = 0;  // when the chip will be done with what is queued
  uint8_t value_[2] = {0, 0};
  uint8_t direction_[2] = {0, 0};
  std::vector<uint8_t> queue_;
  uint64_t round_trips_ = 0;
  bool gone_ = false;
};

void FtdiQueue::place(int wire, bool level) {
  const uint32_t p = pin(wire);
  const int byte = static_cast<int>(p / 8);
  const uint8_t bit = static_cast<uint8_t>(1u << (p % 8));
  // An open-drain SDA drives low and lets go for high, to the cable's pull-up.
  const bool drives =
      !(wire == static_cast<int>(Wire::sda) && wiring_.sda_drive == Drive::open_drain && level);
  value_[byte] = static_cast<uint8_t>(level ? value_[byte] | bit : value_[byte] & ~bit);
  direction_[byte] =
      static_cast<uint8_t>(drives ? direction_[byte] | bit : direction_[byte] & ~bit);
}

void FtdiQueue::queue_byte(int byte) {
  queue_.insert(queue_.end(), {byte == 0 ? kSetLow : kSetHigh, value_[byte], direction_[byte]});
  if (queue_.size() >= kQueueLimit) send();
}

// The engine set up, every output at rest: the pins come out of the bit
// mode's reset as inputs, at the cable's pull resistors, which hold the rest
// levels already.
bool FtdiQueue::start(std::string* error) {
  const bool ok = ftdi_usb_reset(ctx_) == 0 && ftdi_set_latency_timer(ctx_, kLatencyTimerMs) == 0 &&
                  ftdi_write_data_set_chunksize(ctx_, kChunk) == 0 && ftdi_tcioflush(ctx_) == 0 &&
                  ftdi_set_bitmode(ctx_, 0, BITMODE_RESET) == 0 &&
                  ftdi_set_bitmode(ctx_, 0, BITMODE_MPSSE) == 0;
  if (!ok) {
    *error = board_.text() + ": " + ftdi_get_error_string(ctx_);
    return false;
  }
  queue_ = {kDivideBy5Off, kAdaptiveOff, kThreePhaseOff, kDivisor, 0, 0, kLoopbackOff};
  // AD0 drives the clock the waits are timed by, low between them.
  direction_[0] = static_cast<uint8_t>(1u << kFtdiClockPin);
  for (const auto& r : kRestLevels) place(wire_of(r.line, false), r.level);
  queue_byte(0);
  queue_byte(1);
  queue_.push_back(kBogus);
  try {
    const std::vector<uint8_t> echo = exchange(2);
    if (echo[0] == kBadCommand && echo[1] == kBogus) return true;
    *error = board_.text() + ": the MPSSE engine did not answer as an FT232H's does";
  } catch (const PortError& e) {
    *error = e.what();
  }
  return false;
}

FtdiQueue::~FtdiQueue() {
  if (!gone_) {
    try {
      for (const auto& r : kRestLevels) place(wire_of(r.line, false), r.level);
      queue_byte(0);
      queue_byte(1);
      sync();
    } catch (const PortError&) {
      // Unplugged on the way out: the board has let go of the lines itself.
    }
  }
  ftdi_usb_close(ctx_);
  ftdi_free(ctx_);
}

void FtdiQueue::set(Line line, bool level) {
  const int wire = wire_of(line, false);
  const int byte = static_cast<int>(pin(wire) / 8);
  const uint8_t value = value_[byte], direction = direction_[byte];
  place(wire, level);
  if (value != value_[byte] || direction != direction_[byte]) queue_byte(byte);
}

void FtdiQueue::set_lines(std::span<const LineLevel> levels) {
  const uint8_t before[4] = {value_[0], direction_[0], value_[1], direction_[1]};
  for (const LineLevel& l : levels) place(wire_of(l.line, false), l.level);
  for (int byte = 0; byte < 2; ++byte) {
    if (value_[byte] != before[2 * byte] || direction_[byte] != before[2 * byte + 1])
      queue_byte(byte);
  }
}

bool FtdiQueue::get(Line line) {
  const int wire = wire_of(line, true);
  const uint32_t p = pin(wire);
  if (kWires[wire].output) return (value_[p / 8] >> (p % 8)) & 1;
  queue_.push_back(p < 8 ? kReadLow : kReadHigh);
  return (exchange(1)[0] >> (p % 8)) & 1;
}

// n+1 clocks for 0x8E (n up to 7), (n+1)*8 for 0x8F: whole bytes first,
// the odd clocks after.
void FtdiQueue::delay(uint32_t counts) {
  uint64_t clocks = (uint64_t{counts} * kClockHz + kTimerHz - 1) / kTimerHz;
  for (uint64_t bytes = clocks / 8; bytes > 0;) {
    const uint64_t n = std::min<uint64_t>(bytes, kMaxClockBytes);
    queue_.insert(queue_.end(), {kClockBytes, static_cast<uint8_t>((n - 1) & 0xFF),
                                 static_cast<uint8_t>((n - 1) >> 8)});
    bytes -= n;
  }
  if (clocks % 8 != 0)
    queue_.insert(queue_.end(), {kClockBits, static_cast<uint8_t>(clocks % 8 - 1)});
  scheduled_ns_ = std::max(scheduled_ns_, real_.now_ns()) + counts_to_ns(counts);
  if (queue_.size() >= kQueueLimit) send();
}

void FtdiQueue::sync() {
  queue_.push_back(kReadLow);
  exchange(1);
}

void FtdiQueue::fail(const char* what) {
  if (ctx_->usb_dev != nullptr &&
      libusb_kernel_driver_active(ctx_->usb_dev, 0) == LIBUSB_ERROR_NO_DEVICE) {
    gone_ = true;
    throw CableGone(board_.text() + " was unplugged");
  }
  throw PortError(board_.text() + ": " + what + ": " + ftdi_get_error_string(ctx_));
}

void FtdiQueue::send() {
  if (queue_.empty()) return;
  if (gone_) throw CableGone(board_.text() + " was unplugged");
  const int n = ftdi_write_data(ctx_, queue_.data(), static_cast<int>(queue_.size()));
  if (n != static_cast<int>(queue_.size())) fail("sending commands");
  queue_.clear();
}

// The queue with a send immediate, and the answers of its reads.
std::vector<uint8_t> FtdiQueue::exchange(size_t answers) {
  queue_.push_back(kSendImmediate);
  send();
  ++round_trips_;
  std::vector<uint8_t> in(answers);
  size_t got = 0;
  for (int empty = 0; got < answers;) {
    const int n = ftdi_read_data(ctx_, in.data() + got, static_cast<int>(answers - got));
    if (n < 0) fail("reading the pins");
    if (n == 0 && ++empty > kEmptyReadsAllowed) fail("no answer from the MPSSE engine");
    got += static_cast<size_t>(n);
  }
  scheduled_ns_ = std::max(scheduled_ns_, real_.now_ns());
  return in;
}

namespace {

// Every FT232H on the USB, with its serial where the node may be opened.
std::vector<FtdiBoard> find_boards(ftdi_context* ctx, std::vector<libusb_device*>* devices) {
  std::vector<FtdiBoard> found;
  ftdi_device_list* list = nullptr;
  if (ftdi_usb_find_all(ctx, &list, kFtdiVendor, kFt232hProduct) < 0) return found;
  for (ftdi_device_list* d = list; d != nullptr; d = d->next) {
    FtdiBoard b;
    b.bus = libusb_get_bus_number(d->dev);
    b.address = libusb_get_device_address(d->dev);
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(d->dev, ports, sizeof ports);
    b.path = std::to_string(b.bus);
    for (int i = 0; i < depth; ++i) b.path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    char serial[128] = "";
    if (ftdi_usb_get_strings(ctx, d->dev, nullptr, 0, nullptr, 0, serial, sizeof serial) == 0)
      b.serial = serial;
    found.push_back(b);
    devices->push_back(libusb_ref_device(d->dev));
  }
  ftdi_list_free(&list);
  return found;
}

}  // namespace

std::unique_ptr<FtdiCable> FtdiCable::open(const std::string& port, const GpioWiring& wiring,
                                           std::string* error, bool* in_use) {
  ftdi_context* ctx = ftdi_new();
  if (ctx == nullptr) {
    *error = "libftdi could not start libusb";
    return nullptr;
  }
  std::vector<libusb_device*> devices;
  const std::vector<FtdiBoard> found = find_boards(ctx, &devices);
  const FtdiBoard* board = choose_ftdi_board(found, port, error);
  libusb_device* dev = board ? devices[static_cast<size_t>(board - found.data())] : nullptr;
  int code = 0;
  if (dev != nullptr) {
    libusb_device_handle* handle = nullptr;
    code = libusb_open(dev, &handle);
    if (code == 0) libusb_close(handle);
  }
  // libftdi's -5: the interface could not be claimed, which another
  // programme's claim is the cause of (no kernel driver is left on it).
  const int opened = dev != nullptr && code == 0 ? ftdi_usb_open_dev(ctx, dev) : 0;
  if (opened == -5) code = LIBUSB_ERROR_BUSY;
  for (libusb_device* d : devices) libusb_unref_device(d);
  if (board == nullptr || code != 0 || opened != 0) {
    if (board != nullptr) {
      *error = code != 0 ? ftdi_open_message(*board, code)
                         : board->text() + ": " + ftdi_get_error_string(ctx);
    }
    if (in_use != nullptr) *in_use = code == LIBUSB_ERROR_BUSY;
    ftdi_free(ctx);
    return nullptr;
  }
  auto queue = std::make_shared<FtdiQueue>(ctx, *board, wiring);
  if (!queue->start(error)) return nullptr;
  return std::unique_ptr<FtdiCable>(new FtdiCable(std::move(queue)));
}

namespace {

class FtdiClock : public Clock {
 public:
  explicit FtdiClock(std::shared_ptr<FtdiQueue> queue) : queue_(std::move(queue)) {}
  void delay(uint32_t counts) override { queue_->delay(counts); }
  uint64_t now_ns() const override { return queue_->now_ns(); }

 private:
  std::shared_ptr<FtdiQueue> queue_;
};

}  // namespace

FtdiCable::FtdiCable(std::shared_ptr<FtdiQueue> queue) : queue_(std::move(queue)) {}
FtdiCable::~FtdiCable() = default;

const FtdiBoard& FtdiCable::board() const {
  return queue_->board();
}

std::unique_ptr<Clock> FtdiCable::make_clock() {
  return std::make_unique<FtdiClock>(queue_);
}

uint64_t FtdiCable::round_trips() const {
  return queue_->round_trips();
}

void FtdiCable::set(Line line, bool level) {
  queue_->set(line, level);
}

bool FtdiCable::get(Line line) {
  return queue_->get(line);
}

void FtdiCable::set_lines(std::span<const LineLevel> levels) {
  queue_->set_lines(levels);
}

void FtdiCable::flush() {
  queue_->sync();
}

}  // namespace k55
