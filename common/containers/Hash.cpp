#include "common/containers/Hash.h"

#include "common/logging/Log.h"

#include <algorithm>
#include <array>

namespace velora::common {

template <>
std::uint32_t hash<void*>(void* const& key)
{
    // Folding is enough: a prime bucket count spreads aligned addresses.
    std::uint64_t const address = reinterpret_cast<std::uintptr_t>(key);
    return static_cast<std::uint32_t>(address ^ (address >> 32));
}

template <>
std::uint32_t hash<String>(String const& key)
{
    // FNV-1a
    std::uint32_t value = 2166136261U;
    for (char const character : key.view())
        value = (value ^ static_cast<unsigned char>(character)) * 16777619U;
    return value;
}

int HashTableFactory::getHashSize(int n)
{
    // The last primes below the powers of two.
    static constexpr std::array kSizes{13,   31,   61,    127,   251,   509,    1021,   2039,
                                       4093, 8191, 16381, 32749, 65521, 131071, 262139, 524287};
    return *std::lower_bound(kSizes.begin(), kSizes.end() - 1, n);
}

void onConcurrentModificationException()
{
    logging::LogModule const logModule("velora.common.HashTable");
    LOG_ERROR(logModule, "An iterator was used after another one had erased an entry of its table.");
}

} // namespace velora::common
