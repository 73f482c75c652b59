// `k55tool history --pn` over a history of a million lines: the time it
// takes and the memory it holds, which must not grow with the file.
#pragma once

namespace k55 {

// Prints the measurement; false when the listing found other than it should.
bool bench_history();

}  // namespace k55
