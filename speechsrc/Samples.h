#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace velora::speechsrc {

/// Copies one channel; a stride is the distance between its samples, 1 for planar data.
inline void copySamples(std::int16_t const* from, std::ptrdiff_t fromStride, std::int16_t* to, std::ptrdiff_t toStride,
                        int count)
{
    if (fromStride == 1 && toStride == 1) {
        std::copy_n(from, count, to);
        return;
    }
    for (int n = 0; n < count; ++n)
        to[n * toStride] = from[n * fromStride];
}

} // namespace velora::speechsrc
