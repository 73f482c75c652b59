// The last thing done for the pager lines when a signal ends the programme.
#pragma once

namespace k55 {

// Puts the lines of whichever real link is held at rest and lets it go.
// Async-signal-safe: a SIGTERM or SIGHUP handler calls it before the
// programme dies. Does nothing on the virtual pager.
void link_emergency_rest();

}  // namespace k55
