// Raw terminal bytes to BIOS key words. Time is passed in, so that a lone Esc,
// which only silence tells apart from the start of a sequence, resolves at an
// exact moment that a test can set.
//
// Bytes 0x80 to 0xFF (UTF-8 text of non-ASCII characters) give no key: no key
// of a US keyboard gives them, and no handler waits for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace k55 {

class KeyDecoder {
 public:
  // Time since any fixed start.
  using Millis = std::chrono::milliseconds;
  // Silence after Esc that makes it a key of its own, unless ESCDELAY sets
  // another. Long enough for the bytes of a function key over a slow remote link.
  static constexpr Millis kEscTimeout{100};

  explicit KeyDecoder(Millis esc_timeout = kEscTimeout) : esc_timeout_(esc_timeout) {}

  // One byte as it arrived at `now`. A pending sequence that has waited out
  // the timeout by then is resolved first.
  void feed(uint8_t byte, Millis now);
  // Resolves a pending sequence once the Esc timeout has passed since its last byte:
  // ESC alone is Esc, ESC with one more byte is Alt with that key, a longer
  // unfinished sequence is dropped.
  void tick(Millis now);
  // When a pending sequence resolves without more bytes; nothing when none is pending.
  std::optional<Millis> deadline() const;

  bool has_key() const { return !keys_.empty(); }
  std::optional<uint16_t> next_key();
  // Forgets decoded keys and any pending sequence.
  void discard();

 private:
  void plain(uint8_t byte);
  void after_esc(uint8_t byte);
  void in_sequence(uint8_t byte);
  void finish_sequence();
  void push(uint16_t word);

  Millis esc_timeout_;
  std::string seq_;  // the escape sequence being received, ESC first
  Millis last_{};    // arrival of its last byte
  std::deque<uint16_t> keys_;
};

// The Esc timeout as ncurses takes it from ESCDELAY: whole milliseconds;
// unset, empty or not a number gives kEscTimeout.
KeyDecoder::Millis esc_timeout_from(const char* escdelay);

}  // namespace k55
