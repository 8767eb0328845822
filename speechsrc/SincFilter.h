#pragma once

#include <cstdint>

namespace velora::speechsrc {

/// Positions and ratios have 16 bits of fraction.
constexpr std::int64_t kOneQ16 = 1 << 16;

/// Two rates from 1 to kSrcMaxRate.
struct sRatio
{
    sRatio(int inputRate, int outputRate);

    bool isUnity() const { return outPerIn == kOneQ16; }
    bool isUpsampling() const { return outPerIn > kOneQ16; }

    // Rounded, Q16; `inPerOut` is the distance between two outputs on the input's time axis.
    std::int64_t outPerIn;
    std::int64_t inPerOut;

    // A cycle of `phases` outputs spans exactly `inputPerCycle` input frames.
    int phases;
    int inputPerCycle;
};

/// The right half of an impulse response: L entries per period of the lower rate, over Nz periods.
struct sSincTable
{
    std::int16_t const* coefficients;
    int L;
    int Nz;

    std::int64_t size() const { return std::int64_t{L} * Nz; }
    std::int16_t operator[](std::int64_t index) const { return index < size() ? coefficients[index] : std::int16_t{0}; }
};

/// How many input frames on each side of an output contribute to it.
struct sTapCounts
{
    int left;
    int right;

    int total() const { return left + right; }
};

/// A table stretched to a ratio: what coefficient vectors are read from.
struct sSincFilter
{
    sSincTable table;
    sRatio ratio;

    /// The nominal taps on each side. Safe for any table; the other members need one that has passed creation's checks.
    std::int64_t halfWidth() const;

    /// The distance in the table between neighbouring input frames, Q16.
    std::int64_t tableStep() const { return table.L * (ratio.isUpsampling() ? kOneQ16 : ratio.outPerIn); }

    int maxTapCount() const { return static_cast<int>(2 * halfWidth()); }

    /// The length of every coefficient vector.
    int paddedTapCount() const;

    /// Fills `vector`, farthest left tap first; the table is read `leftBase` and `rightBase` entries from its centre
    /// for the two frames next to the output.
    void fill(std::int16_t* vector, sTapCounts taps, std::int64_t leftBase, std::int64_t rightBase) const;
};

} // namespace velora::speechsrc
