// The five commands of the configuration programmer.
#pragma once

namespace k55 {

struct System;

void setcom(System& sys);
// The check of data just read or loaded: nullptr when sound, else what is
// wrong with them, with the question asked.
const char* comchkcs(System& sys);
void comsave(System& sys);
void inputfilename(System& sys);

}  // namespace k55
