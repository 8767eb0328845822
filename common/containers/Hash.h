// What `HashTable` needs that does not depend on its types.
#pragma once

#include "common/text/String.h"

#include <cstdint>

namespace velora::common {

/// Equal for equal keys. The key types are `String` and pointers.
template <class K>
std::uint32_t hash(K const& key);

template <>
std::uint32_t hash<void*>(void* const& key);

template <>
std::uint32_t hash<String>(String const& key);

template <class K>
std::uint32_t hash(K const& key)
{
    return hash<void*>(const_cast<void*>(static_cast<void const*>(key)));
}

class HashTableFactory
{
public:
    /// The smallest bucket count on offer that is at least `n`, or the largest one there is.
    static int getHashSize(int n);
};

/// Logs that an iterator was used after another one had erased an entry of its table.
void onConcurrentModificationException();

} // namespace velora::common
