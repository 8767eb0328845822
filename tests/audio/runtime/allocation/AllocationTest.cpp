/*
 * Checks that allocateMemory can serve small requests from an early heap until the program's
 * libraries are loaded, and that freeMemory tells those blocks from the platform's. The two
 * platform functions defined at the end replace the platform's own: a flag makes them refuse and a
 * counter shows what came back. The early requests run before any test does, so their results wait
 * in globals that the tests judge later.
 */
#include "audio/runtime/Allocation.h"

#include "platform/core/Memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

bool gPlatformIsFull = false;
int gPlatformFrees = 0;

/// With the platform's heap full, a block can only have come from the early heap.
template <class Allocate>
char* withFullPlatform(Allocate allocate)
{
    gPlatformIsFull = true;
    void* const block = allocate();
    gPlatformIsFull = false;
    return static_cast<char*>(block);
}

char* earlyBlock(std::size_t size)
{
    return withFullPlatform([size] { return allocateMemory(size); });
}

struct sRequest
{
    std::size_t size;
    int offset; ///< into the early heap
};

constexpr int kPlatform = -1;

// The last leaves 16 bytes, so that only closing the heap can refuse a further small request.
constexpr sRequest kRequests[] = {
    {0, 0},    {15, 16},         {16, 32},   {SIZE_MAX, kPlatform}, {SIZE_MAX - 63, kPlatform},
    {100, 64}, {848, kPlatform}, {800, 176}, {100, kPlatform},      {15, 992}};

// Constant-initialised, so no initialiser runs later that would overwrite the pointers stored
// before the libraries were set up.
std::array<char*, std::size(kRequests)> gBlocks{};
char* gBlockAfterLoading = nullptr;

void allocateWhileLoading()
{
    // By the expected offsets a block takes at least one byte more than its size, rounded up to
    // 16: 15 bytes take 16, 16 take 32, and 100 take 112, which leads from offset 64 to 176. There
    // 848 would need 864 bytes, but only 848 of 1024 are left.
    for (std::size_t index = 0; index < gBlocks.size(); ++index)
        gBlocks[index] = earlyBlock(kRequests[index].size);
}

/// Runs before the initialisers of all shared libraries.
[[gnu::section(".preinit_array"), gnu::used]] void (*gBeforeLibraries)() = allocateWhileLoading;

/// Runs after them, and before anything else in this program allocates.
[[gnu::constructor(101)]] void allocateAfterLoading()
{
    gBlockAfterLoading = earlyBlock(0);
}

TEST(EarlyHeap, ServesWhatFitsUntilTheLibraryIsLoaded)
{
    // The offsets below are counted from the first block, so without it none could be judged.
    ASSERT_NE(gBlocks[0], nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(gBlocks[0]) % 16, 0U);
    for (std::size_t index = 0; index < gBlocks.size(); ++index)
        EXPECT_EQ(gBlocks[index] != nullptr ? gBlocks[index] - gBlocks[0] : kPlatform, kRequests[index].offset)
            << index;
    EXPECT_EQ(static_cast<void*>(gBlockAfterLoading), nullptr);
}

TEST(EarlyHeap, OnlyThePlatformsBlocksGoBackToIt)
{
    int const before = gPlatformFrees;
    for (char* const block : gBlocks)
        freeMemory(block);
    freeMemory(allocateMemory(1));
    // Taken before the assertion, whose own use of the heap could move the counter. Neither the
    // early blocks nor the null entries may reach the platform, only the block just allocated.
    int const freed = gPlatformFrees - before;
    EXPECT_EQ(freed, 1);
}

TEST(AllocationOperators, EveryFormUsesThePlatformAndReturnsNullWhenItIsFull)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's operators take precedence";
#endif
    struct sForm
    {
        void* (*allocate)();
        void (*release)(void*);
    };
    sForm const forms[] = {
        {[] { return operator new(8); }, [](void* block) { operator delete(block); }},
        {[] { return operator new[](8); }, [](void* block) { operator delete[](block); }},
        {[] { return operator new(8); }, [](void* block) { operator delete(block, 8); }},
        {[] { return operator new[](8); }, [](void* block) { operator delete[](block, 8); }},
        {[] { return operator new(8, std::nothrow); }, [](void* block) { operator delete(block, std::nothrow); }},
        {[] { return operator new[](8, std::nothrow); }, [](void* block) { operator delete[](block, std::nothrow); }},
    };
    // A handler that aborts shows that a failing operator new returns null without calling it.
    std::new_handler const previous = std::set_new_handler(std::abort);
    for (sForm const& form : forms) {
        SCOPED_TRACE(&form - forms);
        EXPECT_EQ(static_cast<void*>(withFullPlatform(form.allocate)), nullptr);

        int const before = gPlatformFrees;
        form.release(form.allocate());
        form.release(nullptr);
        int const freed = gPlatformFrees - before;
        EXPECT_EQ(freed, 1);
    }
    std::set_new_handler(previous);
}

} // namespace

void* internVantrel_PAL_malloc(std::size_t size)
{
    return gPlatformIsFull ? nullptr : std::malloc(size);
}

void internVantrel_PAL_free(void* block)
{
    ++gPlatformFrees;
    std::free(block);
}
