#include "tests/support/HeapProbe.h"

#include "platform/core/Memory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace {

// Relaxed throughout: a probe that is not there must not order the threads under test.
constexpr auto kRelaxed = std::memory_order_relaxed;

std::atomic<bool> gProbing{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{0};
std::atomic<bool> gFailed{false};

std::mutex gLiveMutex;
std::unordered_set<void*>* gLive = nullptr;

/// Set while the bookkeeping runs, whose own memory comes back through `operator delete`.
thread_local bool tInBookkeeping = false;

template <class Change>
void changeLiveBlocks(Change change)
{
    if (!gProbing.load(kRelaxed) || tInBookkeeping)
        return;
    tInBookkeeping = true;
    {
        std::lock_guard const lock(gLiveMutex);
        if (gLive != nullptr)
            change(*gLive);
    }
    tInBookkeeping = false;
}

bool mustFail()
{
    if (!gProbing.load(kRelaxed) || gAllocations.fetch_add(1, kRelaxed) + 1 != gFailAt.load(kRelaxed))
        return false;
    gFailed.store(true, kRelaxed);
    return true;
}

void* remember(void* block)
{
    if (block != nullptr)
        changeLiveBlocks([block](auto& live) { live.insert(block); });
    return block;
}

void forget(void* block)
{
    changeLiveBlocks([block](auto& live) { live.erase(block); });
}

} // namespace

void* internVantrel_PAL_malloc(std::size_t size)
{
    return mustFail() ? nullptr : remember(std::malloc(size));
}

void* internVantrel_PAL_calloc(std::size_t count, std::size_t size)
{
    return mustFail() ? nullptr : remember(std::calloc(count, size));
}

void* internVantrel_PAL_realloc(void* block, std::size_t size)
{
    if (mustFail())
        return nullptr;
    forget(block);
    return remember(std::realloc(block, size));
}

void internVantrel_PAL_free(void* block)
{
    forget(block);
    std::free(block);
}

// The operators are substituted too. That keeps the test's own allocations away from the probe, and it lets the
// library's fail under a sanitizer as well, whose operators would otherwise win.

void* operator new(std::size_t size)
{
    if (void* const block = std::malloc(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return internVantrel_PAL_malloc(size);
}

void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    return internVantrel_PAL_malloc(size);
}

void operator delete(void* block) noexcept
{
    internVantrel_PAL_free(block);
}

void operator delete[](void* block) noexcept
{
    internVantrel_PAL_free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    internVantrel_PAL_free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    internVantrel_PAL_free(block);
}

namespace velora::test {

HeapProbe::HeapProbe()
{
    auto* const live = new std::unordered_set<void*>;
    std::lock_guard const lock(gLiveMutex);
    gLive = live;
    gAllocations = 0;
    failAllocation(0);
    gFailed = false;
    gProbing = true;
}

HeapProbe::~HeapProbe()
{
    gProbing = false;
    std::lock_guard const lock(gLiveMutex);
    delete std::exchange(gLive, nullptr);
}

void HeapProbe::failAllocation(long n)
{
    gFailAt = n > 0 ? gAllocations + n : 0;
}

bool HeapProbe::hasFailed() const
{
    return gFailed;
}

long HeapProbe::allocations() const
{
    return gAllocations;
}

long HeapProbe::liveBlocks() const
{
    std::lock_guard const lock(gLiveMutex);
    return static_cast<long>(gLive->size());
}

void failEachAllocation(std::function<void(HeapProbe&)> const& scenario)
{
    for (long n = 1; !testing::Test::HasFailure(); ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        HeapProbe probe;
        probe.failAllocation(n);
        scenario(probe);
        EXPECT_EQ(probe.liveBlocks(), 0) << "leaked";
        if (!probe.hasFailed()) {
            EXPECT_GT(n, 1) << "the scenario allocates nothing";
            return;
        }
    }
}

} // namespace velora::test
