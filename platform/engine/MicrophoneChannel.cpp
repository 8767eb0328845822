#include "platform/engine/MicrophoneChannel.h"

namespace velora::engine {
namespace {

constexpr int kNoiseSuppressionDb = -15;

} // namespace

bool MicrophoneChannel::init(sSettings const& settings)
{
    frameShift_ = settings.frameShift;
    hasEcho_ = settings.refIn > 0;
    preprocessor_.reset(speex_preprocess_state_init(settings.frameShift, settings.sampleRate));
    if (!preprocessor_ || !silence_.allocate(frameShift_))
        return false;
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
        speex_preprocess_run(preprocessor_.get(), out);
        return;
    }

    // The preprocessor hands out the frame before; the suppressor's gains, learned then, belong to it.
    pathFilter_.process(microphone, references, out);
    speex_preprocess_run(preprocessor_.get(), out);
    suppressor_.apply(out);
    suppressor_.learn(pathFilter_);
}

void MicrophoneChannel::forgetAudio()
{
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
