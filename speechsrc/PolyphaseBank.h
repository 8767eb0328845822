#pragma once

#include "speechsrc/Block.h"
#include "speechsrc/FilterBank.h"
#include "speechsrc/SincFilter.h"
#include "speechsrc/SpeechSrc.h"

namespace velora::speechsrc {

/// The vectors of all phases, computed once.
class PolyphaseBank final : public IFilterBank
{
public:
    /// Whether the vectors fit into about 1 MiB.
    static bool isAffordable(sSincFilter const& filter);

    /// SRC_ERROR without memory; SRC_INVALID_FILTER when the table is so coarse that the taps outgrow a vector.
    eSrcResult init(sSincFilter const& filter);

    sPhase describe(int phase) const override { return phases_[phase]; }
    sOutputTaps const* prepareRun(int phase, int /*count*/) override { return &outputs_[phase]; }

private:
    bool computeVectors_(sSincFilter const& filter);
    void store_(int phase, std::int16_t const* vector, int centre, sTapCounts taps);
    void linkPhases_(sRatio const& ratio);

    Block<std::int16_t> vectors_;
    Block<sPhase> phases_;
    Block<sOutputTaps> outputs_; ///< one cycle and kMaxRun more, so that a run never has to wrap
};

} // namespace velora::speechsrc
