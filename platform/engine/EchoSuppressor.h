#pragma once

#include "platform/engine/RealFft.h"
#include "platform/engine/Settings.h"

namespace velora::engine {

/// Takes out the echo that `TwoPathFilter` leaves, where the user's voice does not cover it.
///
/// Each frequency is turned down by the share of its error that follows the echo that the filter removed, or that the
/// quick path removes beyond it: that much of it is echo, whatever the filter believes, as at the first notes of a new
/// pitch. The shares are measured over several frames, so the gains are steady. Gains that follow the error's power
/// from frame to frame would break a quiet residual into fragments, of which a recogniser makes more words than of the
/// residual left alone. Where the user talks, the error follows the echo far less, and the frequency passes as it is.
/// The gains become a minimum-phase filter, so that this stage adds no delay.
class EchoSuppressor
{
public:
    /// False when there is no memory.
    [[nodiscard]] bool init(sSettings const& settings);

    /// Takes the gains for the next call of `apply` from the share of the path's last error that is echo, for each of
    /// its bins.
    void learn(float const* wrongEcho);

    /// Turns down the echo in one frame, in place.
    void apply(short* frame);

    /// Drops the audio under way and keeps what was learned.
    void forgetAudio();

private:
    void makeFilter_();

    int frameShift_ = 0;

    RealFft fft_;
    Buffer<float> gains_;      ///< for each bin
    Buffer<Complex> filter_;   ///< the spectrum of the minimum-phase filter
    Buffer<float> window_;     ///< the latest samples, one transform long
    Buffer<Complex> spectrum_; ///< scratch
    Buffer<float> block_;      ///< scratch
};

} // namespace velora::engine
