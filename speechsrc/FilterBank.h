#pragma once

#include "speechsrc/Kernels.h"

namespace velora::speechsrc {

/// Knows, for each phase of the cycle, the output's coefficients and the input frames they apply to. Frames are
/// counted from the cycle's anchor.
///
/// Within a cycle the position advances by a rounded step and is then set right, which can move a window backwards.
/// So the frames to keep and the frames to wait for are not simply those of the latest output.
class IFilterBank
{
public:
    static constexpr int kMaxRun = 64;

    struct sPhase
    {
        int tapCount;
        int keepFrom; ///< the first frame that this or any later output needs
        int reach;    ///< the end of the frames that this or any earlier output of the cycle needs
    };

    virtual sPhase describe(int phase) const = 0;

    /// Up to kMaxRun outputs from `phase` on, which may run into the next cycles. Valid until the next call.
    virtual sOutputTaps const* prepareRun(int phase, int count) = 0;

protected:
    ~IFilterBank() = default;
};

} // namespace velora::speechsrc
