/*
 * Answers USB transfers as an FT232H would, with the MPSSE work left to engine_. Control requests
 * are split into standard and vendor ones; the vendor ones switch the engine on, purge its queues
 * and set the latency timer. Bulk OUT bytes run through the engine, which queues timestamped
 * replies, and bulk_in later decides from those timestamps and the timer when the host may have
 * them. A caller therefore has to enable MPSSE mode by control request before it sends commands.
 */
#include "standin/ft232h_model.h"

#include <algorithm>
#include <cerrno>

namespace k55::standin {

namespace {

constexpr uint16_t kFt232hRelease = 0x0900;  // bcdDevice: what libftdi tells the FT232H by
constexpr const char* kManufacturer = "FTDI";
constexpr const char* kProduct = "Single RS232-HS";
constexpr uint16_t kEnglish = 0x0409;

// The vendor requests (libftdi's SIO_* numbers).
enum Vendor : uint8_t {
  kReset = 0x00,  // value 0: reset, 1: purge what goes to the host, 2: purge commands
  kModemCtrl = 0x01,
  kFlowCtrl = 0x02,
  kBaudrate = 0x03,
  kData = 0x04,
  kPollModemStatus = 0x05,
  kEventChar = 0x06,
  kErrorChar = 0x07,
  kSetLatencyTimer = 0x09,
  kGetLatencyTimer = 0x0A,
  kSetBitmode = 0x0B,  // value: pin mask, mode << 8
  kReadPins = 0x0C,
  kReadEeprom = 0x90,
};
constexpr uint8_t kModeMpsse = 0x02;

constexpr uint8_t kGetStatus = 0x00;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kGetConfiguration = 0x08;
constexpr uint8_t kSetConfiguration = 0x09;
constexpr uint8_t kDescDevice = 1;
constexpr uint8_t kDescConfig = 2;
constexpr uint8_t kDescString = 3;

// Low byte first, the order USB descriptors use: 0x0403 is stored as 03 04.
void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x & 0xFF));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

std::vector<uint8_t> device_descriptor() {
  std::vector<uint8_t> d = {18, kDescDevice};
  put16(d, 0x0200);                  // USB 2.0
  d.insert(d.end(), {0, 0, 0, 64});  // class by interface, endpoint 0's packet
  put16(d, kFtdiVendor);
  put16(d, kFt232hProduct);
  put16(d, kFt232hRelease);
  d.insert(d.end(), {1, 2, 3, 1});  // strings, one configuration
  return d;
}

std::vector<uint8_t> config_descriptor() {
  std::vector<uint8_t> d = {9, kDescConfig};
  // The total length of everything below: 9 for the configuration, 9 for the interface and 7 for
  // each of two endpoints. It has to change with any descriptor added here.
  put16(d, 32);
  d.insert(d.end(), {1, 1, 0, 0x80, 45});                   // bus powered, 90 mA
  d.insert(d.end(), {9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2});  // the vendor's interface
  for (const uint8_t ep : {kBulkIn, kBulkOut}) {
    d.insert(d.end(), {7, 5, ep, 2});
    put16(d, kPacketSize);
    d.push_back(0);
  }
  return d;
}

}  // namespace

// The engine and this object hold the same DeviceTime by reference, so it must outlive both.
Ft232hModel::Ft232hModel(CableSide& cable, DeviceTime& time, const GpioWiring& wiring,
                         std::string serial, uint64_t latency_ns)
    : time_(time),
      engine_(cable, time, wiring),
      serial_(std::move(serial)),
      latency_ns_(latency_ns) {}

std::vector<uint8_t> ft232h_descriptors() {
  std::vector<uint8_t> d = device_descriptor();
  const std::vector<uint8_t> c = config_descriptor();
  d.insert(d.end(), c.begin(), c.end());
  return d;
}

std::vector<uint8_t> Ft232hModel::string_descriptor(uint8_t index) const {
  std::vector<uint8_t> d = {0, kDescString};
  if (index == 0) {
    put16(d, kEnglish);
  } else {
    const std::string text = index == 1 ? kManufacturer : index == 2 ? kProduct : serial_;
    for (const char c : text) put16(d, static_cast<uint8_t>(c));
  }
  // Filled in last because the length depends on the text: eight characters at two bytes each,
  // plus this two-byte header, give 18.
  d[0] = static_cast<uint8_t>(d.size());
  return d;
}

int Ft232hModel::control(const Setup& setup, const std::vector<uint8_t>& out,
                         std::vector<uint8_t>* in) {
  static_cast<void>(out);
  in->clear();
  // Keeps only the request's type bits, so the direction bit does not matter: 0x40 and 0xC0 both
  // reach vendor(). A class request (0x20) stalls.
  const int type = setup.request_type & 0x60;
  const int result = type == 0x40 ? vendor(setup, in) : type == 0 ? standard(setup, in) : -EPIPE;
  // A host may ask for less than there is: a request for 8 bytes of the 18-byte device descriptor
  // gets the first 8.
  if (in->size() > setup.length) in->resize(setup.length);
  return result;
}

int Ft232hModel::standard(const Setup& setup, std::vector<uint8_t>* in) const {
  switch (setup.request) {
    case kGetStatus:
      *in = {0, 0};
      return 0;
    case kGetConfiguration:
      *in = {1};
      return 0;
    case kSetConfiguration:
      return setup.value == 1 ? 0 : -EINVAL;
    case kGetDescriptor: {
      const uint8_t kind = static_cast<uint8_t>(setup.value >> 8);
      const uint8_t index = static_cast<uint8_t>(setup.value & 0xFF);
      if (kind == kDescDevice) *in = device_descriptor();
      if (kind == kDescConfig && index == 0) *in = config_descriptor();
      if (kind == kDescString && index <= 3) *in = string_descriptor(index);
      // Still empty means that no kind and index matched, which is answered as a stall.
      return in->empty() ? -EPIPE : 0;
    }
  }
  return -EPIPE;
}

int Ft232hModel::vendor(const Setup& setup, std::vector<uint8_t>* in) {
  switch (setup.request) {
    case kReset:
      // Value 0 passes both tests and purges both directions, while 1 drops only replies and 2
      // only commands.
      if (setup.value != 2) engine_.purge_replies();
      if (setup.value != 1) engine_.purge_commands();
      return 0;
    case kModemCtrl:
    case kFlowCtrl:
    case kBaudrate:
    case kData:
    case kEventChar:
    case kErrorChar:
      return 0;
    case kPollModemStatus:
      *in = {kModemStatus[0], kModemStatus[1]};
      return 0;
    case kSetLatencyTimer:
      if ((setup.value & 0xFF) == 0) return -EPIPE;
      latency_timer_ms_ = static_cast<uint8_t>(setup.value & 0xFF);
      return 0;
    case kGetLatencyTimer:
      *in = {latency_timer_ms_};
      return 0;
    case kSetBitmode:
      // Only the mode in the high byte counts here: 0x0200 enables the engine, and a value with
      // another mode disables it.
      engine_.enable((setup.value >> 8) == kModeMpsse);
      return 0;
    case kReadPins: {
      uint8_t pins = 0;
      for (int i = 0; i < 8; ++i)
        if (engine_.pin(i)) pins = static_cast<uint8_t>(pins | (1u << i));
      *in = {pins};
      return 0;
    }
    case kReadEeprom:
      *in = {0xFF, 0xFF};  // a blank configuration EEPROM
      return 0;
  }
  return -EPIPE;
}

void Ft232hModel::bulk_out(const uint8_t* bytes, size_t len, uint64_t now_ns) {
  // The clock is brought up to the arrival time first, so that commands cannot run earlier than
  // the transfer that carried them.
  time_.catch_up(now_ns);
  engine_.run(bytes, len);
}

std::optional<std::vector<uint8_t>> Ft232hModel::bulk_in(size_t len, uint64_t asked_ns,
                                                         uint64_t now_ns) {
  std::deque<ReplyByte>& replies = engine_.replies();
  const uint64_t timer_ns = uint64_t{latency_timer_ms_} * 1'000'000;
  uint64_t due = asked_ns + latency_ns_;
  size_t count = 0;
  // Searches from the back for the newest reply marked immediate. The distance to rend() then
  // counts the replies up to and including it: with five queued and the mark on the third, count
  // is 3.
  const auto last = std::find_if(replies.rbegin(), replies.rend(),
                                 [](const ReplyByte& r) { return r.immediate; });
  if (last != replies.rend()) {
    count = static_cast<size_t>(replies.rend() - last);
    due = std::max(due, replies[count - 1].ns);
  } else if (!replies.empty()) {
    count = replies.size();
    // With no immediate mark the timer runs from the oldest reply: one stamped at 3 ms with a 16
    // ms timer is due at 19 ms.
    due = std::max(due, replies.front().ns + timer_ns);
  } else {
    due = std::max(due, asked_ns + timer_ns);
  }
  // Nothing has been taken from the queue yet, so the caller can ask again later with the same
  // asked_ns.
  if (now_ns < due) return std::nullopt;
  std::vector<uint8_t> answer;
  size_t taken = 0;
  // Each packet spends two bytes on status and carries up to 510 replies, so 600 replies go out as
  // 510 and 90, 604 bytes in all. Exactly 510 fill a packet, and if len has room a status-only one
  // follows to end the transfer. The loop condition also keeps packet at two or more, so the
  // subtraction below cannot wrap.
  while (len - answer.size() >= sizeof kModemStatus) {
    const size_t packet = std::min(kPacketSize, len - answer.size());
    answer.insert(answer.end(), kModemStatus, kModemStatus + sizeof kModemStatus);
    const size_t n = std::min(count - taken, packet - sizeof kModemStatus);
    for (size_t i = 0; i < n; ++i) answer.push_back(replies[taken + i].value);
    taken += n;
    if (n + sizeof kModemStatus < kPacketSize) break;  // a short packet ends the transfer
  }
  // Replies that did not fit in len, or that came after the immediate mark, stay queued for the
  // next call.
  replies.erase(replies.begin(), replies.begin() + static_cast<std::ptrdiff_t>(taken));
  return answer;
}

}  // namespace k55::standin
