/*
 * Computes the vectors of one run of outputs at a time, straight from the filter table. Each
 * prepareRun overwrites the vectors and entries of the one before, so its result must be used up
 * before the next call, and init must have succeeded first. describe and prepareRun share
 * tapCounts_, which keeps the announced window equal to the one read.
 */
#include "speechsrc/PerSampleBank.h"

#include <algorithm>

namespace velora::speechsrc {
namespace {

void calculateDownsamplingSincCoefficients(sSincFilter const& filter, std::int64_t fraction, sTapCounts taps,
                                           std::int16_t* vector)
{
    // With outPerIn 32768 and fraction 16384, toLeft is 8192 and toRight 24576; for an L of 4096
    // the table offsets are 512 and 1536.
    std::int64_t const toLeft = filter.ratio.outPerIn * fraction / kOneQ16;
    std::int64_t const toRight = filter.ratio.outPerIn - toLeft;
    filter.fill(vector, taps, filter.table.L * toLeft / kOneQ16, filter.table.L * toRight / kOneQ16);
}

void calculateUpsamplingSincCoefficients(sSincFilter const& filter, std::int64_t fraction, sTapCounts taps,
                                         std::int16_t* vector)
{
    // An output exactly on a frame is moved a hair, so that its last right tap stays inside the table.
    std::int64_t const toLeft = std::max<std::int64_t>(fraction, 1);
    std::int64_t const toRight = kOneQ16 - toLeft;
    filter.fill(vector, taps, filter.table.L * toLeft / kOneQ16, filter.table.L * toRight / kOneQ16);
}

} // namespace

bool PerSampleBank::init()
{
    vectors_ = allocateBlock<std::int16_t>(run_.size() * filter_.paddedTapCount());
    return vectors_ != nullptr;
}

IFilterBank::sPhase PerSampleBank::describe(int phase) const
{
    // Within a cycle both ends of the window only move forwards.
    std::int64_t const position = phase * filter_.ratio.inPerOut;
    int const centre = static_cast<int>(position / kOneQ16);
    sTapCounts const taps = tapCounts_(position % kOneQ16);
    // The next cycle starts at exactly inputPerCycle, which may lie before the point the rounded
    // steps have reached, so its first window limits what may be dropped.
    int const startOfNextCycle = filter_.ratio.inputPerCycle - tapCounts_(0).left;
    return {taps.total(), std::min(centre - taps.left, startOfNextCycle), centre + taps.right};
}

sOutputTaps const* PerSampleBank::prepareRun(int phase, int count)
{
    sRatio const& ratio = filter_.ratio;
    auto* const calculate =
        ratio.isUpsampling() ? calculateUpsamplingSincCoefficients : calculateDownsamplingSincCoefficients;
    std::size_t const length = filter_.paddedTapCount();

    int anchor = 0;
    for (int output = 0; output < count; ++output) {
        std::int64_t const position = phase * ratio.inPerOut;
        sTapCounts const taps = tapCounts_(position % kOneQ16);
        std::int16_t* const vector = &vectors_[output * length];
        calculate(filter_, position % kOneQ16, taps, vector);
        run_[output] = {vector, anchor + static_cast<int>(position / kOneQ16) - taps.left};
        // Starting the position afresh each cycle keeps the rounding error of inPerOut from
        // growing without end.
        if (++phase == ratio.phases) {
            phase = 0;
            anchor += ratio.inputPerCycle;
        }
    }
    return run_.data();
}

sTapCounts PerSampleBank::tapCounts_(std::int64_t fraction) const
{
    if (filter_.ratio.isUpsampling())
        return {filter_.table.Nz, filter_.table.Nz};
    // A frame exactly at the table's end is left out. For inPerOut 98304 and Nz 5 the width is 7.5
    // frames: fraction 0 gives 8 and 7 taps, fraction 32768 gives 7 and 7.
    std::int64_t const width = filter_.ratio.inPerOut * filter_.table.Nz;
    return {static_cast<int>((width - fraction + kOneQ16 - 1) / kOneQ16),
            static_cast<int>((width + fraction - 1) / kOneQ16)};
}

} // namespace velora::speechsrc
