/*
 * Measures the process through running totals and a resettable peak. The three platform allocation
 * functions defined here pass their blocks through one shared atomic counter, so a caller takes
 * the difference of two readings. CPU time comes from the C library's clock, and peak memory from
 * the kernel's `/proc` files.
 */
#include "bench/Meters.h"

#include "platform/core/Memory.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

std::atomic<std::int64_t> gAllocations{0};

void* counted(void* block)
{
    // Relaxed order is enough, since the total guards no other data. A call counts even when it
    // returns null.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

} // namespace

// These take the place of the platform's own.

void* internVantrel_PAL_malloc(std::size_t size)
{
    return counted(std::malloc(size));
}

void* internVantrel_PAL_calloc(std::size_t count, std::size_t size)
{
    return counted(std::calloc(count, size));
}

void* internVantrel_PAL_realloc(void* block, std::size_t size)
{
    return counted(std::realloc(block, size));
}

namespace velora::bench {

std::int64_t allocationCount()
{
    return gAllocations;
}

double processCpuTime()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void resetPeakMemory()
{
    constexpr int kResetPeak = 5;
    // The trim comes first; otherwise the new peak would start with pages that are already free.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << kResetPeak;
}

std::int64_t peakMemory()
{
    std::ifstream status("/proc/self/status");
    // Stops just behind the label, where the number in KiB follows. Without the label the result
    // is 0.
    for (std::string word; status >> word && word != "VmHWM:";) {
    }
    std::int64_t kibibytes = 0;
    status >> kibibytes;
    return kibibytes * 1024;
}

} // namespace velora::bench
