#include "platform/engine/MicrophoneChannel.h"

#include <algorithm>
#include <limits>

namespace velora::engine {
namespace {

/// Enough to take the edge off a steady noise. Deeper reduction costs a clean voice words: the recogniser hears its
/// soft onsets and endings turned down with the noise.
constexpr int kNoiseSuppressionDb = -6;

/// A microphone at full scale has cut its peaks off: the echo in it no longer follows the reference.
bool isOverloaded(short const* microphone, int count)
{
    return std::any_of(microphone, microphone + count, [](short sample) {
        return sample == std::numeric_limits<short>::max() || sample == std::numeric_limits<short>::min();
    });
}

} // namespace

bool MicrophoneChannel::init(sSettings const& settings)
{
    frameShift_ = settings.frameShift;
    hasEcho_ = settings.refIn > 0;
    preprocessor_.reset(speex_preprocess_state_init(settings.frameShift, settings.sampleRate));
    if (!preprocessor_ || !silence_.allocate(frameShift_) || !microphone_.allocate(frameShift_))
        return false;
    highPass_.init(settings.sampleRate);
    setPreprocessor_(SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, kNoiseSuppressionDb);
    return !hasEcho_ || (pathFilter_.init(settings) && suppressor_.init(settings));
}

void MicrophoneChannel::setPreprocessor_(int request, spx_int32_t value)
{
    speex_preprocess_ctl(preprocessor_.get(), request, &value);
}

void MicrophoneChannel::process(short const* microphone, short const* const* references, short* out)
{
    if (!hasEcho_) {
        std::copy_n(microphone, frameShift_, out);
        highPass_.apply(out, frameShift_);
        speex_preprocess_run(preprocessor_.get(), out);
        return;
    }

    std::copy_n(microphone, frameShift_, microphone_.data());
    highPass_.apply(microphone_.data(), frameShift_);
    // The preprocessor hands out the frame before; the suppressor's gains, learned then, belong to it.
    // What an overloaded frame taught would be a wrong path, learned with confidence.
    pathFilter_.process(microphone_.data(), references, out, !isOverloaded(microphone, frameShift_));
    speex_preprocess_run(preprocessor_.get(), out);
    suppressor_.apply(out);
    suppressor_.learn(pathFilter_);
}

void MicrophoneChannel::forgetAudio()
{
    highPass_.forgetAudio();
    pathFilter_.forgetAudio();
    suppressor_.forgetAudio();

    // The preprocessor has no reset; silence pushes out the frame that it holds back.
    silence_.zero();
    speex_preprocess_run(preprocessor_.get(), silence_.data());
}

int MicrophoneChannel::speechProbability() const
{
    spx_int32_t percent = 0;
    speex_preprocess_ctl(preprocessor_.get(), SPEEX_PREPROCESS_GET_PROB, &percent);
    return percent;
}

} // namespace velora::engine
