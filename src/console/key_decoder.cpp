#include "console/key_decoder.h"

#include <cerrno>
#include <cstdlib>

#include "console/keymap.h"
#include "console/keys.h"

namespace k55 {

namespace {

constexpr char kEsc = 0x1B;
// Longer than any sequence of a key; a runaway one is cut short.
constexpr size_t kMaxSequence = 16;

bool is_final(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
// Parameter and intermediate bytes of a CSI or SS3 sequence.
bool is_inner(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

// A complete sequence in the plain form of the key table: key number only for
// "~" sequences, final byte only for the others, so modified keys give the plain key.
std::string plain_form(const std::string& seq) {
  if (seq.size() == 4 && seq[2] == '[') return seq;  // Linux console F-key
  std::string head = seq.substr(0, 2);
  char final = seq.back();
  if (final != '~') return head + final;
  std::string params = seq.substr(2, seq.size() - 3);
  return head + params.substr(0, params.find(';')) + final;
}

}  // namespace

void KeyDecoder::feed(uint8_t byte, Millis now) {
  tick(now);
  if (seq_.empty()) {
    plain(byte);
  } else if (seq_.size() == 1) {
    after_esc(byte);
  } else {
    in_sequence(byte);
  }
  if (!seq_.empty()) last_ = now;
}

void KeyDecoder::plain(uint8_t byte) {
  if (byte == kEsc) {
    seq_.assign(1, kEsc);
    return;
  }
  if (byte < 0x80) push(ascii_key_word(byte));
}

void KeyDecoder::after_esc(uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    seq_.push_back(static_cast<char>(byte));
    return;
  }
  if (byte == kEsc) {  // Esc pressed twice: the first is a key, the second waits
    push(key::Esc);
    return;
  }
  seq_.clear();
  if (uint16_t alt = alt_key_word(byte)) {
    push(alt);
    return;
  }
  push(key::Esc);
  plain(byte);
}

void KeyDecoder::in_sequence(uint8_t byte) {
  if (seq_ == "\x1b[" && byte == '[') {  // Linux console F-key
    seq_.push_back('[');
    return;
  }
  if (is_inner(byte)) {
    if (seq_.size() < kMaxSequence) seq_.push_back(static_cast<char>(byte));
    return;
  }
  if (is_final(byte)) {
    seq_.push_back(static_cast<char>(byte));
    finish_sequence();
    return;
  }
  // A control byte breaks the sequence off; the byte itself counts.
  seq_.clear();
  plain(byte);
}

void KeyDecoder::finish_sequence() {
  if (std::optional<uint16_t> word = sequence_key_word(plain_form(seq_))) push(*word);
  seq_.clear();
}

void KeyDecoder::tick(Millis now) {
  if (seq_.empty() || now - last_ < esc_timeout_) return;
  if (seq_.size() == 1) {
    push(key::Esc);
  } else if (seq_.size() == 2) {
    push(alt_key_word(static_cast<uint8_t>(seq_[1])));
  }
  seq_.clear();
}

std::optional<KeyDecoder::Millis> KeyDecoder::deadline() const {
  if (seq_.empty()) return std::nullopt;
  return last_ + esc_timeout_;
}

std::optional<uint16_t> KeyDecoder::next_key() {
  if (keys_.empty()) return std::nullopt;
  uint16_t word = keys_.front();
  keys_.pop_front();
  return word;
}

void KeyDecoder::discard() {
  keys_.clear();
  seq_.clear();
}

void KeyDecoder::push(uint16_t word) {
  if (word != 0) keys_.push_back(word);
}

KeyDecoder::Millis esc_timeout_from(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return KeyDecoder::kEscTimeout;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(escdelay, &end, 10);
  if (*end != '\0' || errno != 0 || ms < 0 || ms > 60000) return KeyDecoder::kEscTimeout;
  return KeyDecoder::Millis{ms};
}

}  // namespace k55
