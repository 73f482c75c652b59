// Terminal bytes with the silences between them: each pair of input bytes is
// a gap in milliseconds, then the byte that arrives after it. Whatever
// arrives, a pending sequence resolves by its deadline, and no byte gives
// more than two keys (a lone Esc and the key after it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Millis = k55::KeyDecoder::Millis;
  k55::KeyDecoder decoder;
  Millis now{0};
  size_t bytes = 0;
  size_t keys = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += Millis(data[i]);
    // A gap of 0xFF also asks for the keys so far, as the key loop would.
    if (data[i] == 0xFF) {
      decoder.tick(now);
      while (decoder.next_key()) ++keys;
    }
    decoder.feed(data[i + 1], now);
    ++bytes;
    if (const auto deadline = decoder.deadline()) require(*deadline >= now);
  }
  if (const auto deadline = decoder.deadline()) {
    decoder.tick(*deadline);
    require(!decoder.deadline());
  }
  while (const auto word = decoder.next_key()) ++keys;
  require(keys <= 2 * bytes);
  require(!decoder.has_key());
  return 0;
}
