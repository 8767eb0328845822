/*
 * Computes output samples one by one in portable integer arithmetic. The vector kernels use the
 * same routine for their leftover outputs, so a change to its shifts, wrapping or saturation must
 * be made in them as well.
 */
#include "speechsrc/Kernels.h"

#include <algorithm>
#include <limits>

namespace velora::speechsrc {
namespace {

template <class T>
T saturated(std::int64_t value)
{
    return static_cast<T>(
        std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The sums are unsigned so that they may wrap.
std::uint32_t addSaturating(std::uint32_t a, std::uint32_t b)
{
    return saturated<std::int32_t>(std::int64_t{static_cast<std::int32_t>(a)} + static_cast<std::int32_t>(b));
}

} // namespace

std::int16_t calculateOutputSample(sKernelJob const& job, int output)
{
    constexpr int kSums = 4;
    std::int16_t const* const window = job.window(output);
    std::int16_t const* const coefficients = job.outputs[output].coefficients;

    std::uint32_t sums[kSums] = {};
    for (int tap = 0; tap < job.paddedTapCount; tap += kSums) {
        for (int n = 0; n < kSums; ++n)
            sums[n] += (window[tap + n] * coefficients[tap + n]) >> kProductShift;
    }

    // Only the two inner additions saturate; the outer one wraps, like the pairwise additions of
    // the vector kernels.
    auto const total = static_cast<std::int32_t>(addSaturating(sums[0], sums[2]) + addSaturating(sums[1], sums[3]));
    // The product can exceed 32 bits. A total of 1000000 becomes 976 after the shift, and a gain
    // of 16384 leaves it at 976.
    return saturated<std::int16_t>((std::int64_t{total >> kSumShift} * job.gain + (1 << (kGainShift - 1))) >>
                                   kGainShift);
}

void runPlainKernel(sKernelJob const& job, std::int16_t* samples)
{
    for (int output = 0; output < job.outputCount; ++output)
        samples[output] = calculateOutputSample(job, output);
}

} // namespace velora::speechsrc
