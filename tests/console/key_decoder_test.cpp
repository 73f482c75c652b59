/*
 * Feeds terminal bytes with made-up times to the decoder and compares the key words that come out,
 * then checks the tables that turn characters into words. The word of a typed character has a scan
 * code in its high byte and the character in its low byte. Bytes go in through feed, time passes
 * through tick or through the time of a later byte, and next_key empties the queue. Since the
 * clock is an argument, the edges of the Esc wait are tested to the millisecond without sleeping.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keymap.h"
#include "console/keys.h"

namespace k55 {
namespace {

using Millis = KeyDecoder::Millis;

// Feeds the bytes all at `at`, as one write of the terminal, and collects the keys.
std::vector<uint16_t> decode(KeyDecoder& d, const std::string& bytes, Millis at = Millis{0}) {
  // All bytes go in before the first key is taken out, so keys found early in the string wait in
  // the queue.
  for (char c : bytes) d.feed(static_cast<uint8_t>(c), at);
  std::vector<uint16_t> keys;
  while (std::optional<uint16_t> k = d.next_key()) keys.push_back(*k);
  return keys;
}

std::vector<uint16_t> drain(KeyDecoder& d) {
  return decode(d, "");
}

struct BytesCase {
  const char* name;
  std::string bytes;
  uint16_t word;
};

// Modifiers on function and arrow keys are dropped: 1;5P is F1 as plain OP is. Alt keeps the scan
// code and clears the low byte, so Alt+x and Alt+X both give 0x2D00.
const BytesCase kTerminalKeys[] = {
    {"xterm F1", "\x1bOP", key::F1},
    {"vt220 F1", "\x1b[11~", key::F1},
    {"linux F1", "\x1b[[A", key::F1},
    {"xterm F2", "\x1bOQ", key::F2},
    {"vt220 F3", "\x1b[13~", key::F3},
    {"linux F4", "\x1b[[D", key::F4},
    {"xterm F4", "\x1bOS", key::F4},
    {"Ctrl+F1 as F1", "\x1b[1;5P", key::F1},
    {"Up CSI", "\x1b[A", key::Up},
    {"Up SS3", "\x1bOA", key::Up},
    {"Down CSI", "\x1b[B", key::Down},
    {"Down SS3", "\x1bOB", key::Down},
    {"Right CSI", "\x1b[C", key::Right},
    {"Left SS3", "\x1bOD", key::Left},
    {"Ctrl+Up as Up", "\x1b[1;5A", key::Up},
    {"PgUp", "\x1b[5~", key::PgUp},
    {"PgDn", "\x1b[6~", key::PgDn},
    {"Shift+PgDn as PgDn", "\x1b[6;2~", key::PgDn},
    {"keypad 1 application mode", "\x1bOq", key::PadOne},
    {"keypad 0 application mode", "\x1bOp", key::PadZero},
    {"keypad Enter", "\x1bOM", key::Enter},
    {"Enter", "\r", key::Enter},
    {"Backspace DEL", "\x7f", key::Backspace},
    {"Backspace BS", "\x08", key::Backspace},
    {"Tab", "\t", key::Tab},
    {"Ctrl+C", "\x03", 0x2E03},
    {"Ctrl+A", "\x01", 0x1E01},
    {"Ctrl+Z", "\x1a", 0x2C1A},
    {"y", "y", 0x1579},
    {"Y", "Y", key::Y},
    {"a", "a", 0x1E61},
    {"1", "1", key::One},
    {"0", "0", key::Zero},
    {"space", " ", key::Space},
    {"full stop", ".", key::FullStop},
    {"Alt+x", "\x1bx", 0x2D00},
    {"Alt+X", "\x1bX", 0x2D00},
};

TEST(KeyDecoder, TerminalBytesGiveTheirKeyWords) {
  for (const BytesCase& c : kTerminalKeys) {
    KeyDecoder d;
    EXPECT_EQ(decode(d, c.bytes), std::vector<uint16_t>{c.word}) << c.name;
    EXPECT_FALSE(d.deadline()) << c.name << ": nothing may stay pending";
  }
}

TEST(KeyDecoder, KeysOfOneBurstComeApartInOrder) {
  KeyDecoder d;
  // The letter or ~ that ends a sequence belongs to it, so the y after Esc [ A is a key of its
  // own.
  EXPECT_EQ(decode(d, "\x1b[Ay\x1bOP\x1b[5~\r"),
            (std::vector<uint16_t>{key::Up, 0x1579, key::F1, key::PgUp, key::Enter}));
}

TEST(KeyDecoder, LoneEscResolvesExactlyAtTheTimeout) {
  const Millis t0{1000};
  KeyDecoder d;
  d.feed(0x1B, t0);
  ASSERT_EQ(d.deadline(), t0 + KeyDecoder::kEscTimeout);
  d.tick(t0 + KeyDecoder::kEscTimeout - Millis{1});
  EXPECT_TRUE(drain(d).empty()) << "still pending just before the timeout";
  d.tick(t0 + KeyDecoder::kEscTimeout);
  EXPECT_EQ(drain(d), std::vector<uint16_t>{key::Esc});
  EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, EscdelaySetsTheLoneEscWaitAsNcursesDoes) {
  struct Case {
    const char* escdelay;
    Millis wait;
  };
  // Text that is not a plain non-negative number falls back to the default, "10ms" included, whose
  // leading digits do not count.
  const Case cases[] = {
      {nullptr, KeyDecoder::kEscTimeout},
      {"", KeyDecoder::kEscTimeout},
      {"25", Millis{25}},
      {"0", Millis{0}},
      {"1500", Millis{1500}},
      {"fast", KeyDecoder::kEscTimeout},
      {"-5", KeyDecoder::kEscTimeout},
      {"10ms", KeyDecoder::kEscTimeout},
  };
  for (const Case& c : cases) {
    const Millis wait = esc_timeout_from(c.escdelay);
    EXPECT_EQ(wait, c.wait) << (c.escdelay ? c.escdelay : "(unset)");
    KeyDecoder d(wait);
    const Millis t0{10000};
    d.feed(0x1B, t0);
    d.tick(t0 + wait);
    EXPECT_EQ(drain(d), std::vector<uint16_t>{key::Esc});
    // With no wait there is no earlier moment at which O and P could still join the Esc.
    if (wait == Millis{0}) continue;
    d.feed(0x1B, t0);
    d.feed('O', t0 + wait - Millis{1});
    d.feed('P', t0 + wait - Millis{1});
    EXPECT_EQ(drain(d), std::vector<uint16_t>{key::F1}) << "a function key just within the wait";
  }
  EXPECT_GE(KeyDecoder::kEscTimeout, Millis{100})
      << "too short for a function key over a slow link";
}

TEST(KeyDecoder, ByteAfterEscIsAltOnlyWithinTheTimeout) {
  struct Case {
    Millis gap;
    std::vector<uint16_t> keys;
  };
  // No tick comes between: the arrival time of x settles the Esc. At the full timeout the Esc
  // stands alone and x is a plain 0x2D78; one millisecond less makes it Alt+x.
  const Case cases[] = {
      {KeyDecoder::kEscTimeout - Millis{1}, {0x2D00}},
      {KeyDecoder::kEscTimeout, {key::Esc, 0x2D78}},
      {Millis{500}, {key::Esc, 0x2D78}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.feed(0x1B, Millis{0});
    d.feed('x', c.gap);
    EXPECT_EQ(drain(d), c.keys) << "gap " << c.gap.count() << " ms";
  }
}

TEST(KeyDecoder, TimeoutCountsFromTheLastByteOfTheSequence) {
  // Three steps come to 3 ms less than three timeouts, far past one, yet no gap reaches the limit.
  const Millis step = KeyDecoder::kEscTimeout - Millis{1};
  KeyDecoder d;
  d.feed(0x1B, Millis{0});
  d.feed('[', step);
  d.feed('5', step * 2);
  d.feed('~', step * 3);
  EXPECT_EQ(drain(d), std::vector<uint16_t>{key::PgUp});
}

TEST(KeyDecoder, UnfinishedPrefixesResolveOnTimeout) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> keys;
  };
  // A prefix of two bytes can still be a key with Alt, so Esc [ becomes 0x1A00; once more bytes
  // follow, as in 1;, no such reading is left and the sequence goes.
  const Case cases[] = {
      {"Esc twice", "\x1b\x1b", {key::Esc, key::Esc}},
      {"Alt+[", "\x1b[", {0x1A00}},
      {"Alt+O", "\x1bO", {0x1800}},
      {"cut-off sequence is dropped", "\x1b[1;", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<uint16_t> keys = decode(d, c.bytes);
    d.tick(KeyDecoder::kEscTimeout);
    for (uint16_t k : drain(d)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, StrayBytesGiveNoKeyAndDoNotDisturbTheNext) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> keys;
  };
  // A control byte ends an unfinished sequence and still counts as its own key, hence Enter after
  // the cut-off Esc [ 1. The overlong run of digits is swallowed up to its ~, so none of its 1s
  // comes out as a key.
  const Case cases[] = {
      {"unknown sequence", "\x1b[99~y", {0x1579}},
      {"mouse-like sequence", "\x1b[<0;1;2My", {0x1579}},
      {"control byte breaks a sequence off", "\x1b[1\r", {key::Enter}},
      {"UTF-8 text", "\xc3\xa9y", {0x1579}},
      {"Esc then a control byte", "\x1b\r", {key::Esc, key::Enter}},
      {"runaway sequence", "\x1b[" + std::string(40, '1') + "~y", {0x1579}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    EXPECT_EQ(decode(d, c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoder, DiscardForgetsKeysAndPendingSequence) {
  KeyDecoder d;
  decode(d, "y\x1b");
  d.feed('y', Millis{0});
  d.discard();
  EXPECT_FALSE(d.has_key());
  EXPECT_FALSE(d.deadline());
}

// The rows of a US PC keyboard, plain and shifted, each from the scan code of
// its first key on: every printable character has its key's code.
TEST(KeyMap, PrintableCharactersCarryTheirUsKeysScanCode) {
  struct Row {
    const char* plain;
    const char* shifted;
    uint8_t first;
  };
  const Row rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  };
  for (const Row& r : rows) {
    for (int i = 0; r.plain[i] != '\0'; ++i) {
      for (const char ch : {r.plain[i], r.shifted[i]}) {
        // The scan code grows by one along the row: w is second in the row that starts at 0x10, so
        // 0x11 and 0x77 make 0x1177. The shifted W keeps 0x11.
        const uint16_t word = static_cast<uint16_t>((r.first + i) << 8 | ch);
        EXPECT_EQ(ascii_key_word(static_cast<uint8_t>(ch)), word) << ch;
      }
    }
  }
  EXPECT_EQ(ascii_key_word(' '), 0x3920);
}

TEST(KeyMap, CtrlLettersCarryTheLettersScanCode) {
  for (uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'H' || letter == 'I' || letter == 'M') continue;  // Backspace, Tab, Enter bytes
    // C is 0x43 and masks to 0x03, whose word is 0x2E03: the high byte of C with the control byte
    // below it.
    uint16_t ctrl = ascii_key_word(letter & 0x1F);
    EXPECT_EQ(ctrl >> 8, ascii_key_word(letter) >> 8) << letter;
    EXPECT_EQ(ctrl & 0xFF, letter & 0x1F) << letter;
    EXPECT_EQ(alt_key_word(letter), ascii_key_word(letter) & 0xFF00) << letter;
    // Lower case differs in the low byte alone: 0x1559 for Y, 0x1579 for y.
    EXPECT_EQ(ascii_key_word(letter + 0x20), ascii_key_word(letter) + 0x20) << letter;
  }
}

TEST(KeyMap, ControlBytesOfTheirOwnKeysAndAltDigits) {
  EXPECT_EQ(ascii_key_word(0x1B), key::Esc);
  EXPECT_EQ(ascii_key_word(0x0D), key::Enter);
  EXPECT_EQ(ascii_key_word(0x09), key::Tab);
  // 0 says that the byte has no key.
  EXPECT_EQ(ascii_key_word(0x00), 0);
  EXPECT_EQ(ascii_key_word(0x80), 0);
  // Alt with a digit has a code of its own: 1 is 0x02 when typed plainly and 0x78 with Alt.
  EXPECT_EQ(alt_key_word('1'), 0x7800);
  EXPECT_EQ(alt_key_word('0'), 0x8100);
  EXPECT_EQ(alt_key_word(' '), 0);
}

}  // namespace
}  // namespace k55
