// Moving over the fields, turning pages and starting commands.
#pragma once

namespace k55 {

struct System;

void setmode_(System& sys);

}  // namespace k55
