#include "platform/engine/EchoPathFilter.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace velora::engine {
namespace {

/// What is assumed of an unknown room: how much less of the power by which the microphone follows the reference its
/// last partition may carry than its first.
constexpr float kDecayOverTail = 0.02F;

/// The share of the first partition's power that one `age` frames late may carry.
float decayAt(int age, int depth)
{
    return std::pow(kDecayOverTail, static_cast<float>(age) / static_cast<float>(depth));
}

/// The path's power is measured over this much of the prompt before the weights are left to themselves. Until then
/// their uncertainty follows the measurement, so that a loud reference and a quiet echo are learned as fast as any.
constexpr float kSettlingSeconds = 1;

/// Time constants: of the error spectrum, and of the levels that show a wrong path. A moved loudspeaker or a changed
/// volume shows as a mismatch, which does not wait for the drift of the uncertainty.
constexpr float kErrorSeconds = 0.018F;
constexpr float kLevelSeconds = 0.25F;
/// Of the comparison of the error with the removed echo: long enough that the user's voice does not sway it from frame
/// to frame, short enough that a note of a new pitch shows within its first tenth of a second.
constexpr float kComparisonSeconds = 0.08F;

/// Treating bins and partitions as independent overstates what one frame tells. So the weights take only a part of
/// their step, and lose only a part of the uncertainty.
constexpr float kStep = 0.75F;
constexpr float kConfidence = 0.6F;

/// A bin that holds only the skirts of a strong tone in a bin nearby shows mostly the skirts of that tone's error,
/// which its own weights cannot explain. Taken as evidence of them, it moves them far, and keeping each partition one
/// frame long carries the move back into the tone's bin: a steady tone near a bin's centre would be left 25 dB down.
/// So every bin is weighed as though its reference had at least this share of the mean power of a bin.
constexpr float kLeastReferenceShare = 0.1F;

/// No voice resembles the prompt so much that the estimated echo would explain this share of the error.
constexpr float kEvidentShare = 0.2F;

/// Successive windows share half of their samples, so even a sound that never repeats shows a quarter of its power in
/// the frame before.
constexpr float kOverlapShare = 0.25F;

/// Where the error frame is tapered, each of its edges over this share of it: enough to keep most of what a low sound
/// spills from the frequencies above it, little enough to keep most of what one frame tells of a note.
constexpr float kTaperedEdge = 0.25F;
/// Below this the error frame stays square: the high-pass leaves a rumble up to here, and in a frame of a few of its
/// cycles a taper would blur the bins that hold a voice's and a note's lowest harmonics into each other.
constexpr float kSquareBelowHz = 300;

} // namespace

bool EchoPathFilter::init(sSettings const& settings, sPace const& pace)
{
    countsOnlyNewSound_ = pace.sureness == eSureness::NewSoundOnly;
    tapersError_ = pace.errorFrame == eErrorFrame::Tapered;
    frameShift_ = settings.frameShift;
    speakers_ = settings.refIn;
    depth_ = settings.tailFrames();
    decaySum_ = 1;
    if (pace.prior == ePrior::SpreadOverTail) {
        decaySum_ = 0;
        for (int age = 0; age < depth_; ++age)
            decaySum_ += decayAt(age, depth_);
    }

    float const frameSeconds = static_cast<float>(frameShift_) / static_cast<float>(settings.sampleRate);
    errorRate_ = -std::expm1(-frameSeconds / kErrorSeconds);
    levelRate_ = -std::expm1(-frameSeconds / kLevelSeconds);
    driftRate_ = -std::expm1(-frameSeconds / pace.driftSeconds);
    comparisonRate_ = -std::expm1(-frameSeconds / kComparisonSeconds);
    chanceShare_ = comparisonRate_ / (2 - comparisonRate_);
    settlingFrames_ = static_cast<int>(kSettlingSeconds / frameSeconds);

    if (!fft_.init(2 * frameShift_))
        return false;
    int const bins = fft_.bins();
    if (!weights_.allocate(speakers_ * depth_ * bins) || !uncertainty_.allocate(speakers_ * depth_ * bins) ||
        !spectra_.allocate(speakers_ * depth_ * bins) || !windows_.allocate(speakers_ * fft_.size()) ||
        !echoEstimate_.allocate(bins) || !errorBlock_.allocate(fft_.size()) || !error_.allocate(bins) ||
        !echoBlock_.allocate(fft_.size()) || !echo_.allocate(bins) || !errorPower_.allocate(bins) ||
        !missedPower_.allocate(bins) || !trust_.allocate(bins) || !removedEcho_.allocate(bins) ||
        !shared_.allocate(bins) || !meanError_.allocate(bins) || !meanEcho_.allocate(bins) ||
        !wrongEcho_.allocate(bins) || !repeated_.allocate(speakers_ * bins) ||
        !meanReference_.allocate(speakers_ * bins) || !newShare_.allocate(speakers_ * bins) ||
        !leastReference_.allocate(speakers_) || !newReference_.allocate(bins) || !steps_.allocate(bins) ||
        !cutBlock_.allocate(fft_.size()))
        return false;
    std::fill_n(newShare_.data(), speakers_ * bins, 1.0F);
    if (tapersError_) {
        if (!taper_.allocate(frameShift_) || !taperedBlock_.allocate(fft_.size()) || !taperedError_.allocate(bins))
            return false;
        makeTaper_(settings.sampleRate);
    }

    // The unit power stands in until the first measurement, which scales it.
    pathPower_ = 1;
    for (int partition = 0; partition < speakers_ * depth_; ++partition)
        std::fill_n(uncertaintyOf_(partition), bins, initialUncertainty_(partition));
    return true;
}

void EchoPathFilter::process(short const* microphone, short const* const* references, short* out, bool learns)
{
    float referenceEnergy = 0;
    for (int speaker = 0; speaker < speakers_; ++speaker)
        referenceEnergy = energyOf(references[speaker], frameShift_, referenceEnergy);
    // A reference below one step of the samples is silence, and tells nothing of the path.
    if (learns && referenceEnergy > static_cast<float>(frameShift_))
        measurePathPower_(microphone, referenceEnergy);
    takeReferences_(references);
    float const* const errorBlock = subtractEcho_(microphone);
    float const* const error = frameIn_(errorBlock);
    std::transform(error, error + frameShift_, out, toSample);
    if (!learns)
        return;

    trackLevels_(microphone, error);
    sErrorSpectra const errorSpectra = weighError_(errorBlock);
    compareErrorWithEcho_(errorSpectra.square, measureRemovedEcho_(microphone, error));
    float const mismatch = mismatch_();
    for (int partition = 0; partition < speakers_ * depth_; ++partition)
        adapt_(partition, errorSpectra.learned, mismatch);
}

void EchoPathFilter::forgetAudio()
{
    windows_.zero();
    spectra_.zero();
    errorPower_.zero();
    shared_.zero();
    meanError_.zero();
    meanEcho_.zero();
    repeated_.zero();
    meanReference_.zero();
}

void EchoPathFilter::takeWeightsOf(EchoPathFilter const& other)
{
    int const count = speakers_ * depth_ * fft_.bins();
    std::copy_n(other.weights_.data(), count, weights_.data());
}

Complex* EchoPathFilter::referenceOf_(int partition) const
{
    int const age = partition % depth_;
    return &spectra_[(partition - age + (newest_ + age) % depth_) * fft_.bins()];
}

float EchoPathFilter::initialUncertainty_(int partition) const
{
    return pathPower_ * decayAt(partition % depth_, depth_) / decaySum_;
}

void EchoPathFilter::measurePathPower_(short const* microphone, float referenceEnergy)
{
    float const microphoneEnergy = energyOf(microphone, frameShift_, static_cast<float>(frameShift_));

    // The user and the noise add to the microphone, so the ratio can only overstate the path, which is safe.
    referenceLevel_ += levelRate_ * (referenceEnergy - referenceLevel_);
    microphoneLevel_ += levelRate_ * (microphoneEnergy - microphoneLevel_);
    float const measured = microphoneLevel_ / referenceLevel_;
    if (settledFrames_ < settlingFrames_) {
        ++settledFrames_;
        float const scale = measured / pathPower_;
        for (int index = 0; index < speakers_ * depth_ * fft_.bins(); ++index)
            uncertainty_[index] *= scale;
    }
    pathPower_ = measured;
}

void EchoPathFilter::takeReferences_(short const* const* references)
{
    newest_ = (newest_ + depth_ - 1) % depth_;
    // With a single partition, the frame before still lies where the new one goes.
    int const beforeAge = std::min(1, depth_ - 1);
    for (int speaker = 0; speaker < speakers_; ++speaker) {
        float* const window = &windows_[speaker * fft_.size()];
        float* const frame = std::copy(window + frameShift_, window + fft_.size(), window);
        std::copy_n(references[speaker], frameShift_, frame);
        Complex* const newest = referenceOf_(speaker * depth_);
        if (countsOnlyNewSound_) {
            fft_.forward(window, newReference_.data());
            compareWithFrameBefore_(speaker, newReference_.data(), referenceOf_(speaker * depth_ + beforeAge));
            std::copy_n(newReference_.data(), fft_.bins(), newest);
        } else {
            fft_.forward(window, newest);
        }
        float const power = std::accumulate(newest, newest + fft_.bins(), 0.0F,
                                            [](float total, Complex bin) { return total + std::norm(bin); });
        leastReference_[speaker] = kLeastReferenceShare * power / static_cast<float>(fft_.bins());
    }
}

void EchoPathFilter::compareWithFrameBefore_(int speaker, Complex const* spectrum, Complex const* before)
{
    Complex* const repeated = &repeated_[speaker * fft_.bins()];
    float* const meanReference = &meanReference_[speaker * fft_.bins()];
    float* const newShare = &newShare_[speaker * fft_.bins()];
    for (int k = 0; k < fft_.bins(); ++k) {
        repeated[k] += comparisonRate_ * (multiply(spectrum[k], std::conj(before[k])) - repeated[k]);
        meanReference[k] += comparisonRate_ * (std::norm(spectrum[k]) - meanReference[k]);
        // One step of the samples keeps silence from dividing by zero.
        float const share = std::norm(repeated[k]) / ((meanReference[k] + 1) * (meanReference[k] + 1));
        newShare[k] = std::clamp((1 - share) / (1 - kOverlapShare), 0.0F, 1.0F);
    }
}

float const* EchoPathFilter::subtractEcho_(short const* microphone)
{
    echoEstimate_.zero();
    missedPower_.zero();
    for (int partition = 0; partition < speakers_ * depth_; ++partition) {
        Complex const* const weights = weightsOf_(partition);
        float const* const uncertainty = uncertaintyOf_(partition);
        Complex const* const reference = referenceOf_(partition);
        float const least = leastReference_[partition / depth_];
        for (int k = 0; k < fft_.bins(); ++k) {
            echoEstimate_[k] += multiply(weights[k], reference[k]);
            missedPower_[k] += uncertainty[k] * std::max(std::norm(reference[k]), least);
        }
    }
    fft_.inverse(echoEstimate_.data(), errorBlock_.data());

    float* const frame = std::fill_n(errorBlock_.data(), fft_.size() - frameShift_, 0.0F);
    for (int n = 0; n < frameShift_; ++n)
        frame[n] = static_cast<float>(microphone[n]) - frame[n];
    return errorBlock_.data();
}

void EchoPathFilter::trackLevels_(short const* microphone, float const* error)
{
    // The energies start from one step of the samples, so that silence tells nothing.
    sLevels frame{static_cast<float>(frameShift_), static_cast<float>(frameShift_), 0};
    for (int n = 0; n < frameShift_; ++n) {
        float const echo = static_cast<float>(microphone[n]) - error[n];
        frame.echo += echo * echo;
        frame.error += error[n] * error[n];
        frame.shared += echo * error[n];
    }
    levels_.echo += levelRate_ * (frame.echo - levels_.echo);
    levels_.error += levelRate_ * (frame.error - levels_.error);
    levels_.shared += levelRate_ * (frame.shared - levels_.shared);
}

float EchoPathFilter::mismatch_() const
{
    float const gainError = levels_.shared / levels_.echo;
    bool const isEvident = gainError * levels_.shared > kEvidentShare * levels_.error;
    return isEvident ? std::min(gainError * gainError, 1.0F) : 0;
}

void EchoPathFilter::makeTaper_(int sampleRate)
{
    float const binHz = static_cast<float>(sampleRate) / static_cast<float>(fft_.size());
    firstTaperedBin_ = std::min(fft_.bins(), static_cast<int>(std::ceil(kSquareBelowHz / binHz)));

    constexpr float kHalfPi = 1.5707963F;
    float const edge = kTaperedEdge * static_cast<float>(frameShift_);
    float power = 0;
    for (int n = 0; n < frameShift_; ++n) {
        float const inside = std::min(static_cast<float>(n) + 0.5F, static_cast<float>(frameShift_ - n) - 0.5F);
        taper_[n] = inside < edge ? std::sin(kHalfPi * inside / edge) : 1.0F;
        power += taper_[n] * taper_[n];
    }
    // Scaled to keep the frame's power, which the weights' trust is measured in.
    float const scale = std::sqrt(static_cast<float>(frameShift_) / power);
    std::transform(taper_.data(), taper_.data() + frameShift_, taper_.data(),
                   [scale](float value) { return scale * value; });
}

Complex const* EchoPathFilter::taperError_(float const* error)
{
    std::transform(error, error + frameShift_, taper_.data(), frameIn_(taperedBlock_.data()),
                   [](float sample, float weight) { return sample * weight; });
    fft_.forward(taperedBlock_.data(), taperedError_.data());
    std::copy_n(error_.data(), firstTaperedBin_, taperedError_.data());
    return taperedError_.data();
}

EchoPathFilter::sErrorSpectra EchoPathFilter::weighError_(float const* errorBlock)
{
    fft_.forward(errorBlock, error_.data());
    Complex const* const learned = tapersError_ ? taperError_(frameIn_(errorBlock)) : error_.data();

    float const toFullWindow = static_cast<float>(fft_.size()) / static_cast<float>(frameShift_);
    float const roundingNoise = static_cast<float>(frameShift_) / 2;
    int const last = fft_.bins() - 1;
    for (int k = 0; k <= last; ++k) {
        errorPower_[k] += errorRate_ * (std::norm(learned[k]) + roundingNoise - errorPower_[k]);

        // The error's short window smears each bin into its neighbours.
        float const neighbours = missedPower_[std::abs(k - 1)] + missedPower_[last - std::abs(last - k - 1)];
        float const missed = missedPower_[k] / 2 + neighbours / 4;
        trust_[k] = 1 / (missed + toFullWindow * errorPower_[k]);
    }
    return {error_.data(), learned};
}

Complex const* EchoPathFilter::measureRemovedEcho_(short const* microphone, float const* error)
{
    float* const echo = frameIn_(echoBlock_.data());
    for (int n = 0; n < frameShift_; ++n)
        echo[n] = static_cast<float>(microphone[n]) - error[n];
    fft_.forward(echoBlock_.data(), echo_.data());
    for (int k = 0; k < fft_.bins(); ++k)
        removedEcho_[k] = std::norm(echo_[k]);
    return echo_.data();
}

void EchoPathFilter::compareErrorWithEcho_(Complex const* error, Complex const* echo)
{
    for (int k = 0; k < fft_.bins(); ++k) {
        shared_[k] += comparisonRate_ * (multiply(error[k], std::conj(echo[k])) - shared_[k]);
        meanError_[k] += comparisonRate_ * (std::norm(error[k]) - meanError_[k]);
        meanEcho_[k] += comparisonRate_ * (removedEcho_[k] - meanEcho_[k]);
        // One step of the samples keeps silence from dividing by zero.
        float const share = std::norm(shared_[k]) / ((meanError_[k] + 1) * (meanEcho_[k] + 1));
        wrongEcho_[k] = std::max(0.0F, (share - chanceShare_) / (1 - chanceShare_));
    }
}

void EchoPathFilter::adapt_(int partition, Complex const* error, float mismatch)
{
    Complex* const weights = weightsOf_(partition);
    float* const uncertainties = uncertaintyOf_(partition);
    Complex const* const reference = referenceOf_(partition);
    float const observed = static_cast<float>(frameShift_) / static_cast<float>(fft_.size());
    float const step = kStep / observed;
    float const initial = initialUncertainty_(partition);
    float const* const newShare = &newShare_[partition / depth_ * fft_.bins()];

    Complex* const steps = steps_.data();
    // In two loops, each of which the compiler turns into vector operations. It holds the members in registers only
    // where they are copied, since it cannot tell that the stores leave them alone.
    float const* const trust = trust_.data();
    float const drift = driftRate_;
    for (int k = 0; k < fft_.bins(); ++k)
        steps[k] = step * (uncertainties[k] * trust[k]) * multiply(std::conj(reference[k]), error[k]);
    for (int k = 0; k < fft_.bins(); ++k) {
        float const gain = uncertainties[k] * trust[k];
        float uncertainty =
            uncertainties[k] * (1 - kConfidence * newShare[k] * observed * gain * std::norm(reference[k]));
        uncertainty += drift * (std::norm(weights[k]) + initial - uncertainty);
        uncertainties[k] = std::max(uncertainty, mismatch * initial);
    }

    // A partition is one frame long; whatever the steps have beyond that would wrap around.
    fft_.inverse(steps, cutBlock_.data());
    std::fill(cutBlock_.data() + frameShift_, cutBlock_.data() + fft_.size(), 0.0F);
    fft_.forward(cutBlock_.data(), steps);
    for (int k = 0; k < fft_.bins(); ++k)
        weights[k] += steps[k];
}

} // namespace velora::engine
