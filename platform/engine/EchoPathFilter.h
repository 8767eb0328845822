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
    /// How a frame makes the weights surer of themselves.
    enum class eSureness
    {
        EveryFrame,  ///< by the whole of its reference
        NewSoundOnly ///< only as far as each bin of its reference differs from the frame before
    };

    /// What an unknown room is taken to be: how the power by which the microphone follows the reference is shared.
    enum class ePrior
    {
        SpreadOverTail,      ///< over the partitions of the tail, as it decays
        WholeInEachPartition ///< the first partition may carry all of it, each later one what the decay leaves
    };

    /// The error frame that the weights above the lowest frequencies learn from.
    enum class eErrorFrame
    {
        Square,
        /// With tapered edges. A frame cut off square spills a strong low sound, a hum, what the high-pass leaves of a
        /// rumble or a voice's lowest harmonics, across its whole spectrum, and a path that takes whole steps learns
        /// that spill into the weights above it.
        Tapered
    };

    /// How a path learns.
    struct sPace
    {
        /// The weights' uncertainty grows back towards the initial over this time, as a room changes.
        float driftSeconds;
        eSureness sureness;
        ePrior prior;
        eErrorFrame errorFrame;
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
    /// The energies of the estimated echo and of the error, and the sum of their products.
    struct sLevels
    {
        float echo;
        float error;
        float shared;
    };

    /// All count through the partitions of the first loudspeaker, then the next one's.
    Complex* weightsOf_(int partition) const { return &weights_[partition * fft_.bins()]; }
    float* uncertaintyOf_(int partition) const { return &uncertainty_[partition * fft_.bins()]; }
    Complex* referenceOf_(int partition) const;
    float initialUncertainty_(int partition) const;

    /// Follows the ratio of the microphone's power to the references', of which the weights' uncertainty is a share.
    void measurePathPower_(short const* microphone, float referenceEnergy);
    void takeReferences_(short const* const* references);
    /// Measures how much of a loudspeaker's new spectrum the one of the frame before already showed.
    void compareWithFrameBefore_(int speaker, Complex const* spectrum, Complex const* before);

    /// Leaves this frame's error at the end of `errorBlock_`, behind zeros, and returns that whole block.
    float const* subtractEcho_(short const* microphone);
    /// Where the frame lies in a block that holds it behind zeros.
    template <class Sample>
    Sample* frameIn_(Sample* block) const
    {
        return block + fft_.size() - frameShift_;
    }
    void trackLevels_(short const* microphone, float const* error);

    /// An error that resembles the estimated echo shows that the room or the volume has changed. This is by how much:
    /// the share of the initial uncertainty that has to return, 0 to 1.
    float mismatch_() const;

    /// The spectra of one error frame.
    struct sErrorSpectra
    {
        Complex const* square;
        Complex const* learned; ///< what the weights learn from
    };

    /// Transforms the error block and sets how far each bin is trusted.
    sErrorSpectra weighError_(float const* errorBlock);
    void makeTaper_(int sampleRate);
    Complex const* taperError_(float const* error);
    /// The spectrum of the echo that this frame's error leaves removed from the microphone.
    Complex const* measureRemovedEcho_(short const* microphone, float const* error);
    void compareErrorWithEcho_(Complex const* error, Complex const* echo);
    void adapt_(int partition, Complex const* error, float mismatch);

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
    /// One for each frequency of each partition of each loudspeaker's path, apart from the uncertainty of each, so
    /// that the loops over the bins run on whole vectors.
    Buffer<Complex> weights_;
    Buffer<float> uncertainty_;
    Buffer<float> windows_;        ///< each loudspeaker's latest samples, one transform long
    Buffer<Complex> spectra_;      ///< their spectra of the last `depth_` frames
    Buffer<Complex> echoEstimate_; ///< the spectrum of this frame's estimated echo
    Buffer<float> errorBlock_;     ///< this frame's error behind zeros
    Buffer<Complex> error_;        ///< its spectrum
    Buffer<float> taper_;          ///< over the error frame, where the path learns from a tapered one
    Buffer<float> taperedBlock_;   ///< the tapered error frame, behind the zeros of the allocation
    Buffer<Complex> taperedError_; ///< `error_` where the frame is not tapered, the tapered frame's spectrum above
    Buffer<float> echoBlock_;      ///< the echo that the error leaves removed, behind the zeros of the allocation
    Buffer<Complex> echo_;         ///< its spectrum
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
    Buffer<Complex> newReference_; ///< a loudspeaker's spectrum, until it is compared with the frame before
    Buffer<Complex> steps_;        ///< of one partition's weights
    Buffer<float> cutBlock_;       ///< those steps, while they are cut off at one frame
};

} // namespace velora::engine
