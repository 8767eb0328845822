#pragma once

#include "platform/engine/RealFft.h"
#include "platform/engine/Settings.h"

namespace velora::engine {

/// Learns the path from the loudspeakers to one microphone, also while the user talks, and subtracts the echo.
///
/// It is a Kalman filter in the frequency domain, with the path cut into partitions of one frame (overlap-save). Each
/// weight knows how uncertain it is, and moves only as far as that uncertainty can explain the error in its bin. So
/// the filter learns in the gaps of time and frequency that the user's voice leaves, and needs no talk detector.
class EchoPathFilter
{
public:
    /// How a path learns.
    struct sPace
    {
        /// The weights' uncertainty grows back towards the initial over this time, as a room changes.
        float driftSeconds;
        /// Whether a frame makes the weights surer only as far as each bin of its reference differs from the frame
        /// before.
        bool countsOnlyNewSound;
        /// Whether an unknown room is taken to spread the power by which the microphone follows the reference over
        /// its tail, as that decays, or to let the first partition carry all of it, and each later one as much as
        /// the decay leaves.
        bool spreadsPathPower;
        /// Whether the weights above the lowest frequencies learn from the error frame with tapered edges. A frame cut
        /// off square spills a strong low sound, a hum, what the high-pass leaves of a rumble or a voice's lowest
        /// harmonics, across its whole spectrum, and a path that takes whole steps learns that spill into the weights
        /// above it.
        bool tapersError;
    };

    /// False when there is no memory.
    [[nodiscard]] bool init(sSettings const& settings, sPace const& pace);

    /// One frame, without delay. A frame that `learns` nothing still has its echo subtracted.
    void process(short const* microphone, short const* const* references, short* out, bool learns);

    /// Drops the past reference audio and keeps the path.
    void forgetAudio();

    /// The weights of a filter of the same settings, each with the uncertainty that it has here: what this one has
    /// learned of how far to trust its path stays.
    void takeWeightsOf(EchoPathFilter const& other);

    int frameShift() const { return frameShift_; }

    /// For each of the `bins()` frequencies of the spectrum of the last error frame behind zeros, the share of the
    /// error that lately followed the removed echo, beyond what chance gives: the echo that the weights have wrong in
    /// that bin, whatever their uncertainty says. A weight learned at one pitch is wrong at the next, and its
    /// uncertainty, which does not know pitches within a bin, cannot tell.
    int bins() const { return fft_.bins(); }
    float const* wrongEcho() const { return wrongEcho_.data(); }

    /// The mean power of the error in each of those bins, over the same frames.
    float const* meanErrorPower() const { return meanError_.data(); }

private:
    /// One frequency of one partition of one loudspeaker's path.
    struct sWeight
    {
        Complex value;
        float uncertainty;
    };

    /// The energies of the estimated echo and of the error, and the sum of their products.
    struct sLevels
    {
        float echo;
        float error;
        float shared;
    };

    /// Both count through the partitions of the first loudspeaker, then the next one's.
    sWeight* weightsOf_(int partition) const { return &weights_[partition * fft_.bins()]; }
    Complex* referenceOf_(int partition) const;
    float initialUncertainty_(int partition) const;

    /// Follows the ratio of the microphone's power to the references', of which the weights' uncertainty is a share.
    void measurePathPower_(short const* microphone, float referenceEnergy);
    void takeReferences_(short const* const* references);
    /// Measures how much of a loudspeaker's new spectrum the one of the frame before already showed.
    void compareWithFrameBefore_(int speaker, Complex const* spectrum, Complex const* before);

    /// Leaves the error frame at the end of `block_`, behind zeros, and returns it.
    float const* subtractEcho_(short const* microphone);
    void trackLevels_(short const* microphone, float const* error);

    /// An error that resembles the estimated echo shows that the room or the volume has changed. This is by how much:
    /// the share of the initial uncertainty that has to return, 0 to 1.
    float mismatch_() const;

    void weighError_();
    /// The error's spectrum that the weights learn from.
    Complex const* learnedError_() const { return tapersError_ ? taperedError_.data() : error_.data(); }
    void makeTaper_(int sampleRate);
    void taperError_();
    void measureRemovedEcho_(short const* microphone);
    void compareErrorWithEcho_();
    void adapt_(int partition, float mismatch);

    int frameShift_ = 0;
    int speakers_ = 0;
    int depth_ = 0;  ///< partitions per loudspeaker
    int newest_ = 0; ///< where each loudspeaker's ring of `spectra_` begins

    /// The share of the past that one frame replaces.
    float errorRate_ = 0;
    float levelRate_ = 0;
    float driftRate_ = 0;
    float comparisonRate_ = 0;
    float chanceShare_ = 0; ///< the share that two unrelated signals show, on average, at `comparisonRate_`
    bool countsOnlyNewSound_ = false;
    bool tapersError_ = false;
    int firstTaperedBin_ = 0;

    float referenceLevel_ = 0;
    float microphoneLevel_ = 0;
    float pathPower_ = 1;    ///< the microphone's power over the references'
    float decaySum_ = 1;     ///< of the shares of the path's power that the partitions carry, where they share it
    int settlingFrames_ = 0; ///< frames of prompt over which the uncertainty follows `pathPower_`
    int settledFrames_ = 0;

    sLevels levels_{};
    RealFft fft_;
    Buffer<sWeight> weights_;
    Buffer<float> windows_;        ///< each loudspeaker's latest samples, one transform long
    Buffer<Complex> spectra_;      ///< their spectra of the last `depth_` frames
    Buffer<Complex> error_;        ///< the spectrum of this frame's error
    Buffer<float> taper_;          ///< over the error frame, where the path learns from a tapered one
    Buffer<float> taperedFrame_;   ///< the tapered error frame, behind zeros
    Buffer<Complex> taperedError_; ///< `error_` where the frame is not tapered, the tapered frame's spectrum above
    Buffer<float> errorPower_;     ///< smoothed over time: mostly the user and the noise
    Buffer<float> missedPower_;    ///< the echo that the uncertainty of the weights accounts for
    Buffer<float> leastReference_; ///< for each loudspeaker, the least power that a bin of it counts as
    Buffer<float> trust_;          ///< 1 / the power that the error is expected to have
    Buffer<float> removedEcho_;
    Buffer<Complex> shared_;  ///< the mean product of the error and the removed echo
    Buffer<float> meanError_; ///< the mean power of the error, at the same rate
    Buffer<float> meanEcho_;  ///< the mean power of the removed echo, at the same rate
    Buffer<float> wrongEcho_;
    /// For each loudspeaker and bin: the mean product of its spectrum with the one of the frame before, the spectrum's
    /// mean power, and the share of this frame that is new, by which it makes the weights surer.
    Buffer<Complex> repeated_;
    Buffer<float> meanReference_;
    Buffer<float> newShare_;
    Buffer<Complex> spectrum_; ///< scratch
    Buffer<float> block_;      ///< scratch
};

} // namespace velora::engine
