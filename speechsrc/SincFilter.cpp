#include "speechsrc/SincFilter.h"

#include "speechsrc/Kernels.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace velora::speechsrc {
namespace {

/// A high rate is divided in two parts that are rounded separately. That is part of what defines the output.
std::int64_t quotientQ16(int numerator, int denominator)
{
    constexpr int kSplit = 16;
    auto const rounded = [&](int part) { return (denominator / 2 + part * kOneQ16) / denominator; };
    return numerator < kOneQ16 ? rounded(numerator)
                               : kSplit * rounded(numerator / kSplit) + rounded(numerator % kSplit);
}

} // namespace

sRatio::sRatio(int inputRate, int outputRate)
    : outPerIn(quotientQ16(outputRate, inputRate)),
      inPerOut(quotientQ16(inputRate, outputRate)),
      phases(outputRate / std::gcd(inputRate, outputRate)),
      inputPerCycle(inputRate / std::gcd(inputRate, outputRate))
{}

std::int64_t sSincFilter::halfWidth() const
{
    // Rates too close for Q16 to tell apart get a width that no converter accepts.
    constexpr int kUnityHalfWidth = 8192;
    if (ratio.isUnity())
        return kUnityHalfWidth;
    if (ratio.isUpsampling())
        return table.Nz;
    std::int64_t const stretch = std::min<std::int64_t>(ratio.inPerOut, std::numeric_limits<std::uint32_t>::max());
    return (stretch * table.Nz + kOneQ16 - 1) / kOneQ16;
}

int sSincFilter::paddedTapCount() const
{
    return (maxTapCount() + kTapsPerBlock - 1) / kTapsPerBlock * kTapsPerBlock;
}

void sSincFilter::fill(std::int16_t* vector, sTapCounts taps, std::int64_t leftBase, std::int64_t rightBase) const
{
    std::int64_t const step = tableStep();
    for (int k = 0; k < taps.left; ++k)
        vector[taps.left - 1 - k] = table[leftBase + step * k / kOneQ16];
    for (int k = 0; k < taps.right; ++k)
        vector[taps.left + k] = table[rightBase + step * k / kOneQ16];
    std::fill(vector + taps.total(), vector + paddedTapCount(), 0);
}

} // namespace velora::speechsrc
