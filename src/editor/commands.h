// The five commands of the configuration programmer.
#pragma once

namespace k55 {

struct System;

void setcom(System& sys);
void comchkcs(System& sys);
void comsave(System& sys);
void inputfilename(System& sys);

}  // namespace k55
