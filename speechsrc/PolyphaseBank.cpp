#include "speechsrc/PolyphaseBank.h"

#include <algorithm>
#include <optional>

namespace velora::speechsrc {
namespace {

/// Fills `vector` for an output that lies `fraction` behind an input frame. Empty when the taps do not fit.
std::optional<sTapCounts> calculatePhase(sSincFilter const& filter, std::int64_t fraction, std::int16_t* vector)
{
    std::int64_t const size = filter.table.size();
    std::int64_t const step = filter.tableStep();
    std::int64_t const wholeStep = step / kOneQ16;

    // step × fraction, with both factors shortened
    std::int64_t leftBase = ((step >> 8) * (fraction >> 4)) >> 20;
    if (leftBase == 0 && filter.ratio.isUpsampling())
        leftBase = 1;
    std::int64_t left = (size - leftBase) / wholeStep;
    if (leftBase + step * left / kOneQ16 < size)
        ++left;
    if (left > filter.maxTapCount())
        return std::nullopt;

    std::int64_t const rightBase = wholeStep - leftBase;
    std::int64_t const skipped = leftBase == 0 ? 0 : rightBase;
    std::int64_t mostRight = (size - skipped) / wholeStep;
    if ((size - skipped) % wholeStep == 0)
        --mostRight;
    else if (skipped != 0)
        ++mostRight;

    sTapCounts taps{static_cast<int>(left), 0};
    while (taps.right < mostRight && taps.total() < filter.maxTapCount() &&
           rightBase + step * taps.right / kOneQ16 < size)
        ++taps.right;

    filter.fill(vector, taps, leftBase, rightBase);
    return taps;
}

} // namespace

bool PolyphaseBank::isAffordable(sSincFilter const& filter)
{
    constexpr int kBudgetInSamples = 0xFFFFF / 2;
    constexpr int kOverheadPerPhase = 6;
    return (filter.maxTapCount() + kOverheadPerPhase) * filter.ratio.phases <= kBudgetInSamples;
}

eSrcResult PolyphaseBank::init(sSincFilter const& filter)
{
    std::size_t const phases = filter.ratio.phases;
    vectors_ = allocateBlock<std::int16_t>(phases * filter.paddedTapCount());
    phases_ = allocateBlock<sPhase>(phases);
    outputs_ = allocateBlock<sOutputTaps>(phases + kMaxRun);
    if (!vectors_ || !phases_ || !outputs_)
        return SRC_ERROR;
    if (!computeVectors_(filter))
        return SRC_INVALID_FILTER;
    linkPhases_(filter.ratio);
    return SRC_OK;
}

bool PolyphaseBank::computeVectors_(sSincFilter const& filter)
{
    sRatio const& ratio = filter.ratio;
    std::size_t const length = filter.paddedTapCount();
    for (int phase = 0; phase <= ratio.phases / 2; ++phase) {
        std::int64_t const position = phase * ratio.inPerOut;
        int const centre = static_cast<int>(position / kOneQ16);
        std::int16_t* const vector = &vectors_[phase * length];
        std::optional<sTapCounts> const taps = calculatePhase(filter, position % kOneQ16, vector);
        if (!taps)
            return false;
        store_(phase, vector, centre, *taps);

        // The second half of the cycle is the first one backwards. Its positions are mirrored with the vectors: the
        // accumulated ones can lie on the other side of a frame, which would click once per cycle.
        int const mirror = ratio.phases - phase;
        if (phase > 0 && mirror > phase) {
            std::int16_t* const mirrored = &vectors_[mirror * length];
            std::reverse_copy(vector, vector + taps->total(), mirrored);
            store_(mirror, mirrored, ratio.inputPerCycle - 1 - centre, {taps->right, taps->left});
        }
    }
    return true;
}

void PolyphaseBank::store_(int phase, std::int16_t const* vector, int centre, sTapCounts taps)
{
    outputs_[phase] = {vector, centre - taps.left};
    phases_[phase] = {taps.total(), centre - taps.left, centre + taps.right};
}

void PolyphaseBank::linkPhases_(sRatio const& ratio)
{
    for (int next = 0; next < kMaxRun; ++next)
        outputs_[ratio.phases + next] = {outputs_[next].coefficients, outputs_[next].firstFrame + ratio.inputPerCycle};

    for (int phase = 1; phase < ratio.phases; ++phase)
        phases_[phase].reach = std::max(phases_[phase].reach, phases_[phase - 1].reach);

    // Phase 0 has the most left taps and the earliest centre, so no output of a cycle starts before it.
    int keepFrom = outputs_[ratio.phases].firstFrame;
    for (int phase = ratio.phases - 1; phase >= 0; --phase) {
        keepFrom = std::min(keepFrom, phases_[phase].keepFrom);
        phases_[phase].keepFrom = keepFrom;
    }
}

} // namespace velora::speechsrc
