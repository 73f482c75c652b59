/*
 * Drives a whole programme from scripted keys: each call queues its words or text in con, then
 * drain feeds them one by one to that programme's key handler.
 */
#include "support/rig.h"

#include "p5001eed/p5001eed.h"
#include "shell/k55eedi.h"

namespace k55::test {

Rig::Rig(const pager::Memory& memory, pager::Faults faults)
    : pager(clock, memory, faults), sys(con, Link{pager, clock}) {}

void Rig::start() {
  k55eedi_start(sys);
}

// Keys left when goes_on turns false stay unread in con.
void Rig::drain(void (*key)(System&, uint16_t)) {
  while (con.keys_left() > 0 && goes_on(sys)) key(sys, con.read_key());
}

void Rig::keys(std::initializer_list<uint16_t> words) {
  con.press(words);
  drain(&k55eedi_key);
}

void Rig::type(const char* text) {
  con.type(text);
  drain(&k55eedi_key);
}

void Rig::start5001() {
  p5001eedi_start(sys);
}

void Rig::keys5001(std::initializer_list<uint16_t> words) {
  con.press(words);
  drain(&p5001eedi_key);
}

// Columns count from 1: 5 to 8 becomes substr(4, 4).
std::string Rig::text(int row, int from, int to) const {
  return con.screen().row_text(row).substr(from - 1, to - from + 1);
}

}  // namespace k55::test
