// What the whole process uses, over all its threads.
#pragma once

#include <cstdint>

namespace velora::bench {

/// The library's requests to the platform heap so far, which include every `new`.
std::int64_t allocationCount();

/// User and system time so far, in seconds.
double processCpuTime();

/// Gives the heap's free memory back to the system, so that a run inherits no pages from the one before, and starts
/// the peak again from what is left.
void resetPeakMemory();

/// The most bytes that were resident since then, the program and its libraries included.
std::int64_t peakMemory();

} // namespace velora::bench
