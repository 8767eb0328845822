#include "platform/core/Random.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<std::uint32_t> gCounter{1};

} // namespace

int Vantrel_PAL_rand()
{
    // A counter with an odd step visits every value, and one atomic addition advances it without a lock. The
    // multiply-and-fold rounds spread each of its bits over the whole result.
    std::uint32_t bits = gCounter.fetch_add(0x9E3779B9U, std::memory_order_relaxed);
    for (int round = 0; round < 2; ++round)
        bits = (bits ^ (bits >> 16)) * 0x2C9277B5U;
    return static_cast<int>((bits ^ (bits >> 15)) & VANTREL_PAL_RAND_MAX);
}

void Vantrel_PAL_srand(unsigned int seed)
{
    gCounter.store(seed, std::memory_order_relaxed);
}
