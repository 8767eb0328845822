#pragma once

#include "platform/engine/EchoPathFilter.h"

namespace velora::engine {

/// Takes out the echo that `EchoPathFilter` leaves, where the user's voice does not cover it.
///
/// A recogniser hears a residual echo that an energy measure calls small: once the prompt is all there is, it makes
/// words of it. So each frequency is turned down by as much of its error as is echo. That share comes from the filter:
/// the echo that its uncertainty says it may have missed, the share of the removed echo that it has lately left at
/// the least (the user only adds to the error, so the least share is what the path leaves), and the share of the error
/// that follows the removed echo, which shows a path that is wrong where the filter believes it right. Where the user
/// talks, the error is far more than that, and the frequency passes as it is. The gains become a minimum-phase filter,
/// so that this stage adds no delay.
class EchoSuppressor
{
public:
    /// False when there is no memory.
    [[nodiscard]] bool init(sSettings const& settings);

    /// Takes the gains for the next call of `apply` from the filter's last frame.
    void learn(EchoPathFilter const& filter);

    /// Turns down the echo in one frame, in place.
    void apply(short* frame);

    /// Drops the audio under way and keeps what was learned.
    void forgetAudio();

private:
    void makeFilter_();

    int frameShift_ = 0;
    float riseFactor_ = 1; ///< by which a leak may grow in one frame
    float fallRate_ = 0;   ///< the share of the way down to a lower leak that one frame goes
    float gainHold_ = 0;   ///< the least share of its gain that a bin keeps from one frame to the next

    RealFft fft_;
    Buffer<float> leaks_;      ///< the share of the removed echo's power that is left, for each bin
    Buffer<float> gains_;      ///< for each bin
    Buffer<Complex> filter_;   ///< the spectrum of the minimum-phase filter
    Buffer<float> window_;     ///< the latest samples, one transform long
    Buffer<Complex> spectrum_; ///< scratch
    Buffer<float> block_;      ///< scratch
};

} // namespace velora::engine
