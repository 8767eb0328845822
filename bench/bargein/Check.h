// What the engine must achieve in the grid, checked so that a regression shows without anyone reading a table.
#pragma once

#include "bench/bargein/Results.h"

namespace velora::bench {

/// Prints each goal that `results` miss, and why; true when none is missed. `tailMs` is the engine's configured tail.
bool check(sResults const& results, int tailMs);

} // namespace velora::bench
