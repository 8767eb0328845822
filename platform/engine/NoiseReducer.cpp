#include "platform/engine/NoiseReducer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace velora::engine {
namespace {

/// Enough to take the edge off a steady noise. A deeper reduction breaks what the filter leaves of the echo into
/// fragments, which a recogniser takes for words, where that stands out of the noise.
constexpr int kNoiseSuppressionDb = -6;
/// A noise that comes near the voice covers what the filter leaves of the echo, and is reduced by as much again: a
/// recogniser hears a voice 10 dB over the noise better so.
constexpr int kDeeperDb = -6;

/// A frame this far above the noise is the voice's.
constexpr float kVoiceOverNoise = 10;

/// The voice's level over the noise at which the reduction begins to be taken, at which it is taken whole, and at which
/// the deeper one is taken whole. A recogniser copes with a noise 30 dB under the voice, and loses words to the
/// reduction there; 20 dB under it, the reduction gains more words than it costs.
constexpr float kCleanDb = 30;
constexpr float kNoisyDb = 20;
constexpr float kNearDb = 10;

/// Of the voice's level and of the share of the reduction: a word or two, so that neither follows the syllables.
constexpr float kSettlingSeconds = 1;

/// The noise is the quietest frame of this long: a voice leaves a gap between its words within it, so its level is
/// found as soon as it first pauses, even if it started at once.
constexpr float kNoiseSeconds = 1.6F;

} // namespace

bool NoiseReducer::init(sSettings const& settings)
{
    frameShift_ = settings.frameShift;
    float const frameSeconds = static_cast<float>(frameShift_) / static_cast<float>(settings.sampleRate);
    levelRate_ = -std::expm1(-frameSeconds / kSettlingSeconds);
    quietest_.init(static_cast<int>(kNoiseSeconds / frameSeconds));

    preprocessor_.reset(speex_preprocess_state_init(frameShift_, settings.sampleRate));
    if (!preprocessor_)
        return false;
    // No setting of ours is 0 dB, so the first is applied: the preprocessor's own is deeper.
    suppressionDb_ = 0;
    setSuppression_();
    spx_int32_t bins = 0;
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_GET_PSD_SIZE, &bins);
    bins_ = bins;
    return bins_ > 0 && held_.allocate(frameShift_) && reduced_.allocate(frameShift_) && spectrum_.allocate(bins_);
}

void NoiseReducer::process(short* frame)
{
    setSuppression_();
    std::copy_n(frame, frameShift_, reduced_.data());
    speex_preprocess_run(preprocessor_.get(), reduced_.data());
    trackLevels_();

    share_ += levelRate_ * (wantedShare_() - share_);
    for (int n = 0; n < frameShift_; ++n) {
        float const before = held_[n];
        held_[n] = frame[n];
        frame[n] = static_cast<short>(std::lround(before + share_ * (static_cast<float>(reduced_[n]) - before)));
    }
}

void NoiseReducer::trackLevels_()
{
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_GET_PSD, spectrum_.data());
    float const power = std::accumulate(spectrum_.data(), spectrum_.data() + bins_, 0.0F,
                                        [](float total, spx_int32_t bin) { return total + static_cast<float>(bin); });

    noiseLevel_ = quietest_.add(power);

    if (power > kVoiceOverNoise * noiseLevel_)
        voiceLevel_ = voiceLevel_ > 0 ? voiceLevel_ + levelRate_ * (power - voiceLevel_) : power;
}

float NoiseReducer::voiceOverNoiseDb_() const
{
    if (voiceLevel_ <= 0)
        return 0;
    if (noiseLevel_ <= 0)
        return std::numeric_limits<float>::infinity();
    return 10 * std::log10(voiceLevel_ / noiseLevel_);
}

float NoiseReducer::wantedShare_() const
{
    return std::clamp((kCleanDb - voiceOverNoiseDb_()) / (kCleanDb - kNoisyDb), 0.0F, 1.0F);
}

void NoiseReducer::setSuppression_()
{
    // Taken up over the voice's settling time, once a voice has been heard.
    if (voiceLevel_ > 0) {
        float const wanted = std::clamp((kNoisyDb - voiceOverNoiseDb_()) / (kNoisyDb - kNearDb), 0.0F, 1.0F);
        deepening_ += levelRate_ * (wanted - deepening_);
    }
    int const suppressionDb = kNoiseSuppressionDb + static_cast<int>(std::lround(kDeeperDb * deepening_));
    if (suppressionDb == suppressionDb_)
        return;
    suppressionDb_ = suppressionDb;
    spx_int32_t suppression = suppressionDb;
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppression);
}

void NoiseReducer::forgetAudio()
{
    // The preprocessor has no reset; silence pushes out the frame that it holds back.
    held_.zero();
    reduced_.zero();
    speex_preprocess_run(preprocessor_.get(), reduced_.data());
}

int NoiseReducer::speechProbability() const
{
    spx_int32_t percent = 0;
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_GET_PROB, &percent);
    return percent;
}

} // namespace velora::engine
