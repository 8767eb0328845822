#pragma once

#include <gtest/gtest.h>

#include <functional>

namespace velora::test {

/// While it exists, counts the library's allocations on all threads and can make one of them fail. It sees the
/// platform heap and `new (std::nothrow)`, but not the test's own plain `new` and standard containers. One at a time.
class HeapProbe
{
public:
    HeapProbe();
    ~HeapProbe();
    HeapProbe(HeapProbe const&) = delete;
    HeapProbe& operator=(HeapProbe const&) = delete;

    /// Fails the `n`th allocation from now, counted from 1; with 0, none.
    void failAllocation(long n);
    bool hasFailed() const;

    long allocations() const;

    /// Blocks allocated under this probe and not yet freed.
    long liveBlocks() const;
};

/// Runs `scenario` with its first allocation failing, then its second, and so on until a run needs no more. No run may
/// leak. `scenario` asks the probe whether it has met the failure yet.
void failEachAllocation(std::function<void(HeapProbe&)> const& scenario);

} // namespace velora::test
